// A small loadable module for the platform tests: one exported function with a known result.
#include <cstdint>

#include "platform/Export.h"

extern "C" TRACK_EXPORT int32_t TRACK_CDECL parityModuleAnswer() { return 4711; }
