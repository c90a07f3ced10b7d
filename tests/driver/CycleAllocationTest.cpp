// The data cycle allocates no memory: every operator new of the process is counted while
// cycles run (the device runs against the allocation-free unit of QuietUnit.cpp).
#include <gtest/gtest.h>

#include <cstring>

#include "driver/PluginEntry.h"
#include "frame/CBase.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ConfigTable.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SleepHooks.h"
#include "tests/support/TestHost.h"

namespace drivertest {
namespace {

using testhost::ConfigTable;
using testhost::Host;
using testhost::OutputCapture;
using testhost::quietPrinter;
using testhost::SleepRecorder;

// Records 1 to 8 marked: in memory the last of the four bytes holds them.
bool marksRecordsOneToEight(uint32_t mask) {
    unsigned char bytes[4];
    std::memcpy(bytes, &mask, sizeof bytes);
    return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0xFF;
}

// The counter sees the device's own allocations: making the device allocates it, and init
// its settings, all through the operator new that the guards below count.
TEST(CycleAllocationControl, TheDevicesOwnAllocationsAreCounted) {
    SleepRecorder sleeps;
    Host host;
    ConfigTable config;
    config.add("wands 1 1 1 1 1 1 1 1");
    CMessageH printer = quietPrinter("host", 0);
    OutputCapture output;
    testhost::startCountingAllocations();
    CBase* device = createDev(config.get(), &printer);
    const uint64_t made = testhost::stopCountingAllocations();
    ASSERT_NE(device, nullptr);
    DeviceInitInfo info = host.info();
    testhost::startCountingAllocations();
    const int32_t initResult = device->init(&info);
    const uint64_t initialised = testhost::stopCountingAllocations();
    EXPECT_EQ(initResult, 1);
    EXPECT_GE(made, 1u) << "createDev";
    EXPECT_GE(initialised, 1u) << "init";
    device->stop();
    deleteDev(device);
}

struct AllocationCase {
    const char* name;
    int32_t debugLevel;
    bool storageSlots;  // false: the host's storages hold none of the device's records
};

void PrintTo(const AllocationCase& c, std::ostream* out) { *out << c.name; }

class CycleAllocation : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(CycleAllocation, CyclesThatStoreEveryRecordAllocateNothing) {
    const AllocationCase& c = GetParam();
    SleepRecorder sleeps;
    Host host;
    ConfigTable config;
    config.add("wands 1 1 1 1 1 1 1 1")
        .add("transmitteroffset 1 0 0")
        .add("sensorrotation 2 0 1 0 30")
        .add("valuatorscale 3 [0.5,0,1,0] all")
        .add("position 4 1 2 3");
    CMessageH printer = quietPrinter("host", c.debugLevel);
    OutputCapture output;
    CBase* device = createDev(config.get(), &printer);
    ASSERT_NE(device, nullptr);
    DeviceInitInfo info = host.info();
    ASSERT_EQ(device->init(&info), 1);
    if (!c.storageSlots) {
        host.trackers.setCount(0);
        host.controllers.setCount(0);
    }
    ASSERT_EQ(device->recvData(host.masks, 0), 1);  // first use of the streams and the clock

    constexpr int kCycles = 50;
    int delivered = 0;
    sleeps.clear();
    testhost::startCountingAllocations();
    for (int i = 0; i < kCycles; ++i) {
        if (device->recvData(host.masks, 0) == 1 && marksRecordsOneToEight(host.masks[0]) &&
            marksRecordsOneToEight(host.masks[1])) {
            ++delivered;
        }
    }
    EXPECT_EQ(testhost::stopCountingAllocations(), 0u);
    EXPECT_EQ(delivered, kCycles) << "every cycle changed and marked all sixteen records";
    EXPECT_EQ(sleeps.waits(), std::vector<uint32_t>(kCycles, 10));

    device->stop();
    deleteDev(device);
}

INSTANTIATE_TEST_SUITE_P(Paths, CycleAllocation,
                         ::testing::Values(AllocationCase{"Quiet", 0, true},
                                           AllocationCase{"Debug", 1, true},
                                           AllocationCase{"MissingSlots", 0, false}),
                         [](const ::testing::TestParamInfo<AllocationCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace drivertest
