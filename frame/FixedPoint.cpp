// Fixed-point words of the shared records.
#include "frame/FixedPoint.h"

#include <cmath>
#include <cstdint>

#include "platform/ByteOrder.h"

namespace {

constexpr double kTwoTo32 = 4294967296.0;

// The single-precision constants nearest to 0.00001 and 0.001 (0x3727C5AC, 0x3A83126F).
constexpr float kPoseUnit = 0.00001f;
constexpr float kValuatorUnit = 0.001f;

uint32_t encodeScaled(float value, double scale) {
    // A float times 100000 or 1000 is exact in double. Inside +-2^32 (every pose and
    // valuator a tracker delivers) the conversion truncates toward zero and the cast to
    // 32 bits keeps the low 32 bits, as the general road below does with fmod.
    const double scaled = static_cast<double>(value) * scale;
    if (scaled > -kTwoTo32 && scaled < kTwoTo32) {
        return platform::hostToNetwork32(static_cast<uint32_t>(static_cast<int64_t>(scaled)));
    }
    if (std::isnan(value)) return toNetworkWord(0);
    if (std::isinf(value)) return toNetworkWord(value > 0 ? INT32_MAX : INT32_MIN);
    // Only the low 32 bits of the truncated integer are kept; fmod takes them exactly even
    // beyond the range of any integer type, where a cast would be undefined.
    double low = std::fmod(std::trunc(scaled), kTwoTo32);
    if (low < 0) low += kTwoTo32;
    return platform::hostToNetwork32(static_cast<uint32_t>(low));
}

float decodeScaled(uint32_t word, float unit) {
    // Stored, so that x87 arithmetic rounds the product to single precision like SSE does.
    volatile float product = static_cast<float>(fromNetworkWord(word)) * unit;
    return product;
}

}  // namespace

uint32_t encodePose(float value) { return encodeScaled(value, 100000.0); }

uint32_t encodeValuator(float value) { return encodeScaled(value, 1000.0); }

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
