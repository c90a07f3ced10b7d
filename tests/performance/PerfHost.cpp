/*
 * Counts the records marked as changed, as the set bits of the two change masks.
 */
#include "tests/performance/PerfHost.h"

#include "platform/ByteOrder.h"

namespace perf {

namespace {

uint32_t bitCount(uint32_t networkWord) {
    uint32_t value = platform::networkToHost32(networkWord);
    uint32_t count = 0;
    // Each step clears the lowest set bit: 12, 8, 0 counts two.
    for (; value != 0; value &= value - 1) ++count;
    return count;
}

}  // namespace

uint32_t HostSide::changedTrackers() const { return bitCount(masks[0]); }

uint32_t HostSide::changedControllers() const { return bitCount(masks[1]); }

}  // namespace perf
