// A data cycle allocates nothing once the first one has run: neither when every record
// changes and is stored, nor when nothing changes. The simulator behind the data fetch
// keeps a journal on the heap; its share is paused (VendorRoad.h), the rest of the cycle,
// the plug-in's forwarders and the calibration library included, is counted.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/performance/GuardFixture.h"
#include "tests/performance/VendorRoad.h"
#include "tests/support/AllocationCounter.h"

namespace perf {
namespace {

using testhost::pauseAllocationCount;
using testhost::resumeAllocationCount;
using testhost::startCountingAllocations;
using testhost::stopCountingAllocations;

constexpr int kCountedCycles = 50;

struct AllocationCase {
    const char* name;
    Motion motion;
    uint32_t storedPerCycle;  // tracker and controller records written by each cycle
};

void PrintTo(const AllocationCase& c, std::ostream* out) { *out << c.name; }

class CycleAllocationTest : public CycleGuardTest,
                            public ::testing::WithParamInterface<AllocationCase> {
protected:
    void TearDown() override {
        setFetchHooks({});
        CycleGuardTest::TearDown();
    }
};

TEST_P(CycleAllocationTest, CyclesAfterTheFirstAllocateNothing) {
    const AllocationCase& c = GetParam();
    startDevice(c.motion);
    if (HasFatalFailure()) return;
    ASSERT_EQ(rig->cycle(), 1);  // the first cycle stores all sixteen records

    setFetchHooks({&pauseAllocationCount, &resumeAllocationCount});
    const uint64_t fetchesBefore = fetchCount();
    std::vector<uint32_t> stored;
    stored.reserve(kCountedCycles);
    startCountingAllocations();
    for (int i = 0; i < kCountedCycles; ++i) {
        const int32_t result = rig->cycle();
        stored.push_back(
            result == 1 ? rig->host().changedTrackers() + rig->host().changedControllers() : 1000u);
    }
    const uint64_t allocations = stopCountingAllocations();

    EXPECT_EQ(allocations, 0u) << "allocations in " << kCountedCycles << " cycles";
    // Every fetch went through the paused seam, and the cycles did the work they should.
    EXPECT_EQ(fetchCount() - fetchesBefore, static_cast<uint64_t>(kCountedCycles));
    EXPECT_EQ(stored, std::vector<uint32_t>(kCountedCycles, c.storedPerCycle));
}

INSTANTIATE_TEST_SUITE_P(Units, CycleAllocationTest,
                         ::testing::Values(AllocationCase{"EveryRecordChanged", Motion::moving, 16},
                                           AllocationCase{"NothingChanged", Motion::still, 0}),
                         [](const ::testing::TestParamInfo<AllocationCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace perf
