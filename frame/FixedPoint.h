// Fixed-point words of the shared records: signed 32-bit, network byte order.
#pragma once

#include <cstdint>

// The fixed point of each kind of value, as the decimal places of one count: pose values
// carry 0.00001 units per count, valuators 0.001. The counts per unit, the decoding units
// and the digits that trackhost's writers show are derived from these two.
constexpr int kPoseDecimals = 5;
constexpr int kValuatorDecimals = 3;

// Ten to the power decimals: the counts per unit of a fixed point.
constexpr double countsPerUnit(int decimals) {
    double counts = 1.0;
    for (int k = 0; k < decimals; ++k) counts *= 10.0;
    return counts;
}

// Encodes value * 100000, truncated toward zero. A count beyond the signed 32-bit range
// (about +-21474.836) saturates to the largest or smallest 32-bit value, as infinities do;
// NaN gives 0.
uint32_t encodePose(float value);
// Encodes value * 1000 likewise (saturating beyond about +-2147483.6).
uint32_t encodeValuator(float value);
// Decodes a word as a signed count times the single-precision constant nearest 0.00001.
float decodePose(uint32_t word);
// Decodes a word as a signed count times the single-precision constant nearest 0.001.
float decodeValuator(uint32_t word);

// A signed 32-bit count to and from a network-order word.
uint32_t toNetworkWord(int32_t value);
int32_t fromNetworkWord(uint32_t word);
