// Fixed-point words: truncation, wrap-around, non-finite values, decoding constants and
// network byte order.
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

// A float beyond the range of int64 once scaled, whose scaled value still has low bits:
// (2^24 - 1) * 2^23 * 100000 = (2^24 - 1) * 3125 * 2^28, with (2^24 - 1) * 3125 = 11 mod 16.
const float kBeyondInt64 = std::ldexp(16777215.0f, 23);

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(FixedPoint, PoseEncodingTruncatesAndWraps) {
    const EncodeCase cases[] = {
        {1.234567f, 123456},
        {-0.000019f, static_cast<uint32_t>(-1)},  // toward zero, not rounded to -2
        {0.00001f, 0},                            // the float is just below 0.00001
        {0.00002f, 1},
        {0.0f, 0},
        {-0.0f, 0},
        {FLT_TRUE_MIN, 0},
        {21474.8359375f, 2147483593u},  // within range
        {21475.0f, 2147500000u},        // 2147500000 - 2^32 as a signed count
        {-21475.0f, static_cast<uint32_t>(-2147500000LL + 4294967296LL)},
        {3e9f, static_cast<uint32_t>(300000000000000ULL & 0xFFFFFFFFu)},
        {kBeyondInt64, 0xB0000000u},
        {-kBeyondInt64, 0x50000000u},
        {FLT_MAX, 0},  // scaled, a multiple of 2^32
        {-FLT_MAX, 0},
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

TEST(FixedPoint, ValuatorEncodingTruncatesAndWraps) {
    const EncodeCase cases[] = {
        {0.5f, 500},
        {-0.5f, static_cast<uint32_t>(-500)},
        {0.0015f, 1},
        {-0.0015f, static_cast<uint32_t>(-1)},
        {0.0009f, 0},
        {2147483.5f, 2147483500u},
        {2147484.0f, 2147484000u},  // wraps to a negative count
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
