// 32-bit network byte order (most significant byte first), independent of the machine's.
#pragma once

#include <cstdint>
#include <cstring>

namespace platform {

// Returns the word whose bytes in memory are value's bytes, most significant first.
inline uint32_t hostToNetwork32(uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// Reads a word whose bytes in memory are most significant first.
inline uint32_t networkToHost32(uint32_t word) {
    unsigned char bytes[4];
    std::memcpy(bytes, &word, 4);
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

}  // namespace platform
