// A data cycle allocates nothing once the first one has run: neither when every record
// changes and is stored, nor when nothing changes, nor with DEBUG on, nor when the host's
// storages hold none of the device's records. Every operator new of the process is counted,
// the plug-in's forwarders and the calibration library included. The simulator keeps a
// journal on the heap, so against it the fetch's share is paused (tests/support/VendorRoad.h);
// against the synthetic unit nothing is paused, the unit's own fetch included.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/PluginEntry.h"
#include "platform/ByteOrder.h"
#include "tests/performance/GuardFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SleepHooks.h"
#include "tests/support/VendorRoad.h"

namespace perf {
namespace {

using testhost::StandInUnit;

constexpr int kCountedCycles = 50;

// The counter sees the device's own allocations: making the device allocates it, and init
// its settings, all through the operator new that the guards below count. The synthetic
// unit allocates nothing, so what init counts is the device's.
class CycleAllocationControl : public CycleGuardTest {};

TEST_F(CycleAllocationControl, TheDevicesOwnAllocationsAreCounted) {
    ASSERT_TRUE(testhost::installVendorRoad(StandInUnit::synthetic));
    HostSide host;
    OptionTable config;
    ASSERT_TRUE(config.add("wands 1 1 1 1 1 1 1 1"));
    CMessageH printer = quietPrinter("host");
    testhost::OutputCapture output;
    testhost::startCountingAllocations();
    CBase* device = createDev(config.get(), &printer);
    const uint64_t made = testhost::stopCountingAllocations();
    ASSERT_NE(device, nullptr);
    DeviceInitInfo info = host.info();
    testhost::startCountingAllocations();
    const int32_t initResult = device->init(&info);
    const uint64_t initialised = testhost::stopCountingAllocations();
    const std::string initOutput = output.text();  // the capture ends before any report
    EXPECT_EQ(initResult, 1) << initOutput;
    EXPECT_GE(made, 1u) << "createDev";
    EXPECT_GE(initialised, 1u) << "init";
    device->stop();
    deleteDev(device);
    testhost::removeVendorRoad();
}

struct AllocationCase {
    const char* name;
    StandInUnit unit;
    Motion motion;  // of the simulator's unit
    int32_t debugLevel;
    bool storageSlots;  // false: the host's storages hold none of the device's records
    bool everyRecordChanges;
};

void PrintTo(const AllocationCase& c, std::ostream* out) { *out << c.name; }

// What one cycle gave the host.
struct CycleOutcome {
    int32_t result;
    uint32_t trackerMask;  // as the host reads it: network byte order
    uint32_t controllerMask;

    bool operator==(const CycleOutcome& other) const {
        return result == other.result && trackerMask == other.trackerMask &&
               controllerMask == other.controllerMask;
    }
};

void PrintTo(const CycleOutcome& o, std::ostream* out) {
    *out << "{result " << o.result << ", masks 0x" << std::hex
         << platform::networkToHost32(o.trackerMask) << " 0x"
         << platform::networkToHost32(o.controllerMask) << std::dec << '}';
}

class CycleAllocationTest : public CycleGuardTest,
                            public ::testing::WithParamInterface<AllocationCase> {};

TEST_P(CycleAllocationTest, CyclesAfterTheFirstAllocateNothing) {
    const AllocationCase& c = GetParam();
    testhost::SleepRecorder sleeps;
    std::vector<std::string> options = guardOptions();
    options.push_back("valuatorscale 3 [0.5,0,1,0] all");
    options.push_back("position 4 1 2 3");
    rig.reset(new CycleRig(c.debugLevel));
    const bool started = c.unit == StandInUnit::synthetic ? rig->startOnSyntheticUnit(options)
                                                          : rig->start(c.motion, options);
    ASSERT_TRUE(started) << rig->failure();
    if (!c.storageSlots) {
        rig->host().trackers.setCount(0);
        rig->host().controllers.setCount(0);
    }
    testhost::OutputCapture output;  // DEBUG lines of every store, written without allocating
    const int32_t firstResult = rig->cycle();  // the first cycle marks all sixteen records

    if (c.unit == StandInUnit::simulator) {
        testhost::setFetchHooks(
            {&testhost::pauseAllocationCount, &testhost::resumeAllocationCount});
    }
    const uint64_t fetchesBefore = testhost::fetchCount();
    std::vector<CycleOutcome> outcomes;
    outcomes.reserve(kCountedCycles);
    sleeps.clear();
    testhost::startCountingAllocations();
    for (int i = 0; i < kCountedCycles; ++i) {
        const int32_t result = rig->cycle();
        outcomes.push_back({result, rig->host().masks[0], rig->host().masks[1]});
    }
    const uint64_t allocations = testhost::stopCountingAllocations();
    output.text();  // the capture ends before any report

    EXPECT_EQ(firstResult, 1);
    EXPECT_EQ(allocations, 0u) << "allocations in " << kCountedCycles << " cycles";
    // Every fetch went through the seam, each cycle waited its 10 ms, and the cycles did
    // the work they should: records 1 to 8 of both kinds marked, or none.
    EXPECT_EQ(testhost::fetchCount() - fetchesBefore, static_cast<uint64_t>(kCountedCycles));
    EXPECT_EQ(sleeps.waits(), std::vector<uint32_t>(kCountedCycles, 10));
    const uint32_t marked = platform::hostToNetwork32(c.everyRecordChanges ? 0xFFu : 0u);
    EXPECT_EQ(outcomes, std::vector<CycleOutcome>(kCountedCycles, CycleOutcome{1, marked, marked}));
}

INSTANTIATE_TEST_SUITE_P(
    Units, CycleAllocationTest,
    ::testing::Values(
        AllocationCase{"EveryRecordChanged", StandInUnit::simulator, Motion::moving, 0, true, true},
        AllocationCase{"NothingChanged", StandInUnit::simulator, Motion::still, 0, true, false},
        AllocationCase{"SyntheticUnit", StandInUnit::synthetic, Motion::moving, 0, true, true},
        AllocationCase{"Debug", StandInUnit::synthetic, Motion::moving, 1, true, true},
        AllocationCase{"MissingSlots", StandInUnit::synthetic, Motion::moving, 0, false, true}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace perf
