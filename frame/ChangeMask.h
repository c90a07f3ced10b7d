// The change mask: a network-order word, bit n-1 of the value for record number n.
#pragma once

#include <cstdint>

void clearChangeMask(uint32_t& word);
// Sets the bit of record n (1 to 32); any other n changes nothing and gives false.
bool setChangeBit(uint32_t& word, uint32_t n);
