// Fixed-point words of the shared records.
#include "frame/FixedPoint.h"

#include <cmath>
#include <cstdint>

#include "platform/ByteOrder.h"

namespace {

// The single-precision constants nearest to 0.00001 and 0.001 (0x3727C5AC, 0x3A83126F).
constexpr float kPoseUnit = static_cast<float>(1.0 / countsPerUnit(kPoseDecimals));
constexpr float kValuatorUnit = static_cast<float>(1.0 / countsPerUnit(kValuatorDecimals));

uint32_t encodeScaled(float value, double scale) {
    // A float times 100000 or 1000 is exact in double, and truncation toward zero keeps
    // every count a tracker delivers. A count beyond 32 bits saturates to the nearer end,
    // as infinities do: its low bits would be a plausible value on the other side of the
    // range. NaN has no nearer end and gives 0.
    if (std::isnan(value)) return toNetworkWord(0);
    const double scaled = std::trunc(static_cast<double>(value) * scale);
    if (scaled >= static_cast<double>(INT32_MAX)) return toNetworkWord(INT32_MAX);
    if (scaled <= static_cast<double>(INT32_MIN)) return toNetworkWord(INT32_MIN);
    return toNetworkWord(static_cast<int32_t>(scaled));
}

float decodeScaled(uint32_t word, float unit) {
    // Stored, so that x87 arithmetic rounds the product to single precision like SSE does.
    volatile float product = static_cast<float>(fromNetworkWord(word)) * unit;
    return product;
}

}  // namespace

uint32_t encodePose(float value) { return encodeScaled(value, countsPerUnit(kPoseDecimals)); }

uint32_t encodeValuator(float value) {
    return encodeScaled(value, countsPerUnit(kValuatorDecimals));
}

float decodePose(uint32_t word) { return decodeScaled(word, kPoseUnit); }

float decodeValuator(uint32_t word) { return decodeScaled(word, kValuatorUnit); }

uint32_t toNetworkWord(int32_t value) {
    return platform::hostToNetwork32(static_cast<uint32_t>(value));
}

int32_t fromNetworkWord(uint32_t word) {
    const uint32_t value = platform::networkToHost32(word);
    // Two's complement reading without an implementation-defined conversion.
    return value <= uint32_t{INT32_MAX} ? static_cast<int32_t>(value)
                                        : -static_cast<int32_t>(~value) - 1;
}
