// Bytes held through operator new by the test program that links HeapCounter.cpp.
#pragma once

#include <cstddef>

namespace heapcount {

std::size_t heldBytes();
// The most held since the last resetPeak.
std::size_t peakBytes();
void resetPeak();

}  // namespace heapcount
