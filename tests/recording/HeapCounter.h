// Bytes held through operator new by the test program that links HeapCounter.cpp.
#pragma once

#include <cstddef>

namespace heapcount {

std::size_t heldBytes();
// The most held since the last resetPeak.
std::size_t peakBytes();
void resetPeak();
// From now on operator new refuses (throws std::bad_alloc) every block larger than bytes,
// as a nearly full address space refuses a large block while small ones are still had.
// SIZE_MAX refuses none again.
void refuseBlocksOver(std::size_t bytes);

}  // namespace heapcount
