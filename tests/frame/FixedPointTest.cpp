// Fixed-point words: truncation, saturation beyond the range, non-finite values, decoding
// constants and network byte order.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "frame/FixedPoint.h"
#include "platform/ByteOrder.h"

namespace {

struct EncodeCase {
    float value;
    uint32_t count;  // the stored signed count's bits, before byte-order conversion
};

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string describe(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g (bits 0x%08X)", static_cast<double>(value),
                  static_cast<unsigned>(bitsOf(value)));
    return text;
}

// A float beyond the range of int64 once scaled, whose scaled value still has low bits
// (0xB0000000): (2^24 - 1) * 2^23 * 100000 = (2^24 - 1) * 3125 * 2^28, with
// (2^24 - 1) * 3125 = 11 mod 16. Kept low bits would read as a plausible count.
const float kBeyondInt64 = std::ldexp(16777215.0f, 23);

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(FixedPoint, PoseEncodingTruncatesAndSaturatesBeyondTheRange) {
    const EncodeCase cases[] = {
        {1.234567f, 123456},
        {-0.000019f, static_cast<uint32_t>(-1)},  // toward zero, not rounded to -2
        {0.00001f, 0},                            // the float is just below 0.00001
        {0.00002f, 1},
        {0.0f, 0},
        {-0.0f, 0},
        {FLT_TRUE_MIN, 0},
        {21474.8359375f, 2147483593u},  // within range
        {-21474.8359375f, static_cast<uint32_t>(-2147483593)},
        // Beyond the range every value saturates to the nearer end, however far out and
        // whatever its low bits: none may read as a value on the other side.
        {21474.8379f, 0x7FFFFFFFu},  // the first float whose count passes INT32_MAX
        {-21474.8379f, 0x80000000u},
        {21475.0f, 0x7FFFFFFFu},
        {-21475.0f, 0x80000000u},
        {42949.67296f, 0x7FFFFFFFu},  // just below 2^32 counts: wrapped, it read as -0.00109
        {3e9f, 0x7FFFFFFFu},
        {kBeyondInt64, 0x7FFFFFFFu},
        {-kBeyondInt64, 0x80000000u},
        {FLT_MAX, 0x7FFFFFFFu},  // scaled, a multiple of 2^32
        {-FLT_MAX, 0x80000000u},
        {kNaN, 0},
        {-kNaN, 0},
        {kInf, 0x7FFFFFFFu},
        {-kInf, 0x80000000u},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(describe(c.value));
        EXPECT_EQ(platform::networkToHost32(encodePose(c.value)), c.count);
    }
}

TEST(FixedPoint, ValuatorEncodingTruncatesAndSaturatesBeyondTheRange) {
    const EncodeCase cases[] = {
        {0.5f, 500},
        {-0.5f, static_cast<uint32_t>(-500)},
        {0.0015f, 1},
        {-0.0015f, static_cast<uint32_t>(-1)},
        {0.0009f, 0},
        {2147483.5f, 2147483500u},
        {-2147483.5f, static_cast<uint32_t>(-2147483500)},
        {2147484.0f, 0x7FFFFFFFu},
        {-2147484.0f, 0x80000000u},
        {1e30f, 0x7FFFFFFFu},  // a scaling polynomial gone far out, whose low bits are 0
        {-1e30f, 0x80000000u},
        {kNaN, 0},
        {kInf, 0x7FFFFFFFu},
        {-kInf, 0x80000000u},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(describe(c.value));
        EXPECT_EQ(platform::networkToHost32(encodeValuator(c.value)), c.count);
    }
}

TEST(FixedPoint, WordsAreStoredMostSignificantByteFirst) {
    const uint32_t word = encodePose(1.234567f);  // 123456 = 0x0001E240
    unsigned char bytes[4];
    std::memcpy(bytes, &word, 4);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0xE2);
    EXPECT_EQ(bytes[3], 0x40);

    const uint32_t minusTwo = toNetworkWord(-2);
    std::memcpy(bytes, &minusTwo, 4);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[3], 0xFE);
}

TEST(FixedPoint, NetworkWordsRoundTripEverySignedCount) {
    for (int32_t value : {0, 1, -1, 123456, -123456, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(fromNetworkWord(toNetworkWord(value)), value);
    }
    EXPECT_EQ(fromNetworkWord(platform::hostToNetwork32(0x80000000u)), INT32_MIN);
    EXPECT_EQ(fromNetworkWord(platform::hostToNetwork32(0xFFFFFFFFu)), -1);
}

TEST(FixedPoint, DecodingUsesTheSinglePrecisionUnits) {
    // One count is the unit itself.
    EXPECT_EQ(bitsOf(decodePose(toNetworkWord(1))), 0x3727C5ACu);
    EXPECT_EQ(bitsOf(decodeValuator(toNetworkWord(1))), 0x3A83126Fu);
    EXPECT_EQ(bitsOf(decodePose(toNetworkWord(-1))), 0xB727C5ACu);
    // The extreme counts, rounded to single precision.
    EXPECT_EQ(decodePose(platform::hostToNetwork32(0x80000000u)), -21474.8359375f);
    EXPECT_EQ(decodePose(platform::hostToNetwork32(0x7FFFFFFFu)), 21474.8359375f);
    EXPECT_EQ(decodePose(0), 0.0f);
    EXPECT_EQ(decodeValuator(encodeValuator(0.5f)), 0.5f);
}
