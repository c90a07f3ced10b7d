// A calibration library that lacks calib_evaluate, for the end-to-end check: the device's
// init accepts it, and its first data cycle fails.
#include <cstdint>

#include "platform/Export.h"

extern "C" {

TRACK_EXPORT void* TRACK_CDECL calib_init(char**, int32_t) { return nullptr; }
TRACK_EXPORT int32_t TRACK_CDECL calib_exit(void*) { return 1; }

}  // extern "C"
