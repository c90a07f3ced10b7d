// Soak: 100,000 data cycles against a simulated unit whose every station moves, with wands
// pressing buttons and sweeping their analog values, and the waits hooked. After the first
// cycle the plug-in allocates nothing: every operator new of the process is counted, except
// those made inside the simulator's own ISD_GetData (which journals each call), told apart
// by the seam of the vendor road around that entry point (tests/support/VendorRoad.h).
// Resident memory is sampled as a second measure where the system shows it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "driver/PluginEntry.h"
#include "driver/unitclient/VendorLibrary.h"
#include "platform/ByteOrder.h"
#include "tests/reliability/ReliabilityDevice.h"
#include "tests/reliability/ReliabilityHost.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/VendorRoad.h"

namespace reliability {
namespace {

constexpr uint32_t kCycles = 100000;
// Resident memory may grow this much over the soak (allocator and journal pages); a leak
// of one small block per cycle would pass it several times over. (AddressSanitizer builds
// run this test with the sanitizer's quarantine off, tests/reliability/CMakeLists.txt.)
constexpr long kResidentGrowthKiB = 8 * 1024;

// Four moving stations with periods that share no factor, wands on stations 1 and 2, and
// station 4 delivering a new sample only every third call, so that cycles store between
// four and six records. (Each store locks a storage: under Wine a call to the Wine server,
// which sets the pace of this run there.)
const std::string kUnit =
    "type 1\nmodel 3\nstations 4\nactive 1 2 3 4\n"
    "motion 1 401 0.20 0.10 0.05 30 10 5\nmotion 2 409 0.25 0.15 0.10 45 15 10\n"
    "motion 3 419 0.10 0.20 0.30 60 20 15\nmotion 4 421 0.30 0.05 0.20 90 5 20\n"
    "every 4 3\nwand 1\nwand 2\n";

// Resident memory in KiB from the system's process status, or -1 where there is none.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) {
            std::istringstream fields(line.substr(6));
            long kib = -1;
            fields >> kib;
            return kib;
        }
    }
    return -1;
}

// The number of records marked in a change mask, without allocating.
uint32_t countMarks(uint32_t mask) {
    uint32_t value = platform::networkToHost32(mask);
    uint32_t marks = 0;
    for (; value != 0; value &= value - 1) ++marks;
    return marks;
}

// The counter sees the device's own allocations (createDev allocates the device) through
// the operator new that the soak counts. No init: the soak loads the vendor library first.
TEST(Soak, TheDevicesOwnAllocationsAreCounted) {
    ConfigTable config;
    config.add("wands 1 1 0 0 0 0 0 0");
    CMessageH printer = quietPrinter("host");
    testhost::startCountingAllocations();
    CBase* device = createDev(config.get(), &printer);
    const uint64_t made = testhost::stopCountingAllocations();
    ASSERT_NE(device, nullptr);
    deleteDev(device);
    EXPECT_GE(made, 1u);
}

TEST(Soak, HundredThousandCyclesAllocateNothingAfterTheFirst) {
    const simtest::SimulatorHandle& sim = simulator();
    ASSERT_TRUE(sim.isLoaded()) << sim.error();
    sim.reset();
    std::string error;
    ASSERT_TRUE(sim.loadScenario(kUnit, &error)) << error;
    ASSERT_TRUE(testhost::installVendorRoad()) << "the vendor library is already loaded";
    testhost::setFetchHooks({&testhost::pauseAllocationCount, &testhost::resumeAllocationCount});

    SleepCounter sleeps;
    Host host;
    ConfigTable config;
    config.add("wands 1 1 0 0 0 0 0 0")
        .add("transmitteroffset 1 0 0")
        .add("sensorrotation 2 0 1 0 30")
        .add("valuatorscale 2 [0.5,0,1,0] all");
    const CMessageH printer = quietPrinter("host");
    {
        HostedDevice device(config, host, printer);
        ASSERT_TRUE(device.made());
        ASSERT_EQ(device.init(), 1) << ::testing::PrintToString(device.output());
        ASSERT_EQ(device.configure(), 1);
        ASSERT_NE(testhost::unitGetData(), nullptr) << "the seam is not in place";
        ASSERT_EQ(device.quietCycle(), 1);  // first use of the streams and the clock

        sleeps.clear();
        uint32_t failedCycles = 0;
        uint32_t quietCycles = 0;  // cycles that stored nothing
        uint64_t trackerWrites = 0;
        uint64_t controllerWrites = 0;
        long residentStart = -1;
        testhost::startCountingAllocations();
        for (uint32_t cycle = 1; cycle <= kCycles; ++cycle) {
            if (device.quietCycle() != 1) ++failedCycles;
            const uint32_t trackers = countMarks(host.masks[0]);
            const uint32_t controllers = countMarks(host.masks[1]);
            if (trackers + controllers == 0) ++quietCycles;
            trackerWrites += trackers;
            controllerWrites += controllers;
            if (cycle % 1000 == 0) {
                // The simulator's journal of this run is not needed; neither its clearing
                // nor the reading of the resident memory is counted.
                testhost::pauseAllocationCount();
                sim.control().clearJournal();
                if (cycle == 1000) residentStart = residentKiB();
                testhost::resumeAllocationCount();
            }
        }
        const uint64_t allocations = testhost::stopCountingAllocations();
        const long residentEnd = residentKiB();

        EXPECT_EQ(allocations, 0u) << "operator new calls of the plug-in during the cycles";
        EXPECT_EQ(failedCycles, 0u);
        EXPECT_EQ(quietCycles, 0u) << "the data changed on every cycle";
        // Three stations move on every sample, station 4 on every third.
        EXPECT_GE(trackerWrites, 3u * kCycles);
        EXPECT_LE(trackerWrites, 4u * kCycles);
        EXPECT_GT(controllerWrites, 0u);
        EXPECT_EQ(sleeps.waits(), static_cast<uint64_t>(kCycles));
        EXPECT_EQ(sleeps.milliseconds(), 10u * kCycles);
        for (uint32_t n = 1; n <= 4; ++n) {
            EXPECT_EQ(word(host.trackers.traRecord(n).id), static_cast<int32_t>(n));
        }
        if (residentStart >= 0 && residentEnd >= 0) {
            EXPECT_LE(residentEnd - residentStart, kResidentGrowthKiB);
        }
        EXPECT_TRUE(device.stop());

        std::cout << "[ figures  ] cycles soaked: " << kCycles << ", allocations: " << allocations
                  << ", tracker records stored: " << trackerWrites
                  << ", controller records stored: " << controllerWrites;
        if (residentStart >= 0 && residentEnd >= 0) {
            std::cout << ", resident KiB at cycle 1000: " << residentStart
                      << ", at the end: " << residentEnd;
        }
        std::cout << std::endl;
    }
    EXPECT_FALSE(isd::vendorLibraryLoaded());
    testhost::removeVendorRoad();
    sim.reset();
}

}  // namespace
}  // namespace reliability
