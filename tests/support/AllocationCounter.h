// Counts the allocations of a test process through its own replacement of the global
// operator new (every form); AllocationCounter.cpp is compiled into the test executable
// itself. Counting through operator new rather than malloc works under AddressSanitizer
// too, which owns malloc there; the device allocates only through new.
#pragma once

#include <cstdint>

namespace testhost {

// Starts counting from 0; allocations while paused are not counted.
void startCountingAllocations();
// Stops counting and gives the number of allocations counted since the start.
uint64_t stopCountingAllocations();
// Pause and resume, for code inside the counted stretch that is not under test (the
// simulator's journal behind a data fetch).
void pauseAllocationCount();
void resumeAllocationCount();

}  // namespace testhost
