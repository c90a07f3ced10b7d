// What every fuzz target sets up once: standard output thrown away (the device writes a
// great deal of it and none is checked here), every fixed wait of the plug-in replaced by
// a return, and printers with deterministic lines.
#pragma once

#include <cstdint>

#include "frame/CMessageH.h"

namespace fuzz {

// Sends std::cout to a buffer that drops everything (unless the environment variable
// TRACK_FUZZ_OUTPUT is 1) and installs a sleep hook that does not wait, for the rest of the
// process.
void quietProcess();

// A host printer without date, time or thread id; DEBUG output on when debugLevel is not 0.
CMessageH quietPrinter(const char* name, int32_t debugLevel = 0);

}  // namespace fuzz
