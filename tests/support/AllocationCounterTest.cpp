// The positive control of the allocation counter, compiled into every test executable that
// counts allocations (track_count_allocations in tests/support/CMakeLists.txt, which names
// the suite): a guard that asserts no allocation proves something only where the counter
// is seen to count one, in that same process.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/AllocationCounter.h"

namespace {

using testhost::pauseAllocationCount;
using testhost::resumeAllocationCount;
using testhost::startCountingAllocations;
using testhost::stopCountingAllocations;

volatile std::size_t keptSize = 0;

// The counter is really the process's operator new: a vector of it counts.
TEST(TRACK_ALLOCATION_COUNTER_SUITE, CountsAnAllocationOfThisProcess) {
    startCountingAllocations();
    std::vector<char> block(static_cast<std::size_t>(100) + keptSize);
    keptSize = block.size();
    const uint64_t counted = stopCountingAllocations();
    EXPECT_EQ(counted, 1u);

    startCountingAllocations();
    pauseAllocationCount();
    std::vector<char> paused(static_cast<std::size_t>(100) + keptSize);
    resumeAllocationCount();
    keptSize = paused.size();
    EXPECT_EQ(stopCountingAllocations(), 0u);
}

}  // namespace
