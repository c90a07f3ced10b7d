// What every fuzz target sets up once: standard output thrown away (the device writes a
// great deal of it and none is checked here) and every fixed wait of the plug-in replaced
// by a return. Printers with deterministic lines come from tests/support/TestHost.h.
#pragma once

namespace fuzz {

// Sends std::cout to a buffer that drops everything (unless the environment variable
// TRACK_FUZZ_OUTPUT is 1) and installs a sleep hook that does not wait, for the rest of the
// process.
void quietProcess();

}  // namespace fuzz
