// The change mask of one data cycle.
#include "frame/ChangeMask.h"

#include "platform/ByteOrder.h"

void clearChangeMask(uint32_t& word) { word = 0; }

bool setChangeBit(uint32_t& word, uint32_t n) {
    if (n == 0 || n > 32) return false;
    // Bit n-1 of the value; in memory the last byte holds records 1 to 8.
    word = platform::hostToNetwork32(platform::networkToHost32(word) | (uint32_t{1} << (n - 1)));
    return true;
}
