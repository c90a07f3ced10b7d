// 32-bit network byte order, whatever the machine's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/ByteOrder.h"

TEST(ByteOrder, NetworkWordsHoldTheMostSignificantByteFirst) {
    const uint32_t word = platform::hostToNetwork32(0x01020304u);
    // Copying the word's storage shows the order of its bytes in memory, which comparing values
    // would hide.
    unsigned char bytes[4];
    std::memcpy(bytes, &word, 4);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0x02);
    EXPECT_EQ(bytes[2], 0x03);
    EXPECT_EQ(bytes[3], 0x04);

    // A conversion that sign-extended the last byte, 0xFF, would give 0xFFFFFFFF here.
    const unsigned char wire[4] = {0x80, 0x00, 0x00, 0xFF};
    uint32_t received;
    std::memcpy(&received, wire, 4);
    EXPECT_EQ(platform::networkToHost32(received), 0x800000FFu);
}

TEST(ByteOrder, ConversionsAreInverse) {
    // On a little-endian machine 1 becomes 0x01000000 in between, on a big-endian one it stays 1;
    // the round trip must hold on both.
    for (uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(platform::networkToHost32(platform::hostToNetwork32(value)), value);
        EXPECT_EQ(platform::hostToNetwork32(platform::networkToHost32(value)), value);
    }
}
