/*
 * Gives both storages a known byte pattern and turns network-order words and masks from the shared
 * records into host values.
 */
#include "tests/reliability/ReliabilityHost.h"

#include <gtest/gtest.h>

#include "frame/FixedPoint.h"
#include "platform/ByteOrder.h"

namespace reliability {

Host::Host() {
    for (HostStorage* storage : {&trackers, &controllers}) {
        EXPECT_TRUE(storage->ready()) << "the host could not make a storage mutex";
        storage->fill(kUntouchedByte);
    }
}

int32_t word(uint32_t networkWord) { return fromNetworkWord(networkWord); }

std::vector<uint32_t> markedRecords(uint32_t mask) {
    const uint32_t value = platform::networkToHost32(mask);
    std::vector<uint32_t> records;
    for (uint32_t n = 1; n <= 32; ++n) {
        // Bit 0 marks record 1, so a host-order value of 0x80000005 gives 1, 3 and 32; zero gives
        // an empty list.
        if ((value & (uint32_t{1} << (n - 1))) != 0) records.push_back(n);
    }
    return records;
}

}  // namespace reliability
