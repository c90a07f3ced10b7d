// A calibration library for the driver tests. Its first calib_init argument picks what
// calib_evaluate does to the pose:
//   "shift": x += 1 foot and azim += 5 degrees, so the test sees where calibration acts;
//   "nan":   x = NaN, y = +infinity, z = -infinity, as a broken calibration might;
//   anything else: leaves the pose alone.
// calibprobe_exitCalls counts the calls of calib_exit, for a test that holds the module.
// Built a second time with CALIB_PROBE_INIT_ONLY: then only calib_init is exported, so
// evaluate and exit find no entry point.
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/Export.h"

namespace {

enum class Mode { Keep, Shift, NotANumber };
Mode mode = Mode::Keep;
int32_t exitCalls = 0;

}  // namespace

extern "C" {

TRACK_EXPORT int32_t TRACK_CDECL calibprobe_exitCalls() { return exitCalls; }

TRACK_EXPORT void* TRACK_CDECL calib_init(char** args, int32_t count) {
    mode = Mode::Keep;
    if (count > 0 && std::strcmp(args[0], "shift") == 0) mode = Mode::Shift;
    if (count > 0 && std::strcmp(args[0], "nan") == 0) mode = Mode::NotANumber;
    return &mode;
}

#ifndef CALIB_PROBE_INIT_ONLY
TRACK_EXPORT int32_t TRACK_CDECL calib_evaluate(void* /*handle*/, float* pose) {
    if (mode == Mode::Shift) {
        pose[0] += 1.0f;
        pose[3] += 5.0f;
    } else if (mode == Mode::NotANumber) {
        pose[0] = std::numeric_limits<float>::quiet_NaN();
        pose[1] = std::numeric_limits<float>::infinity();
        pose[2] = -std::numeric_limits<float>::infinity();
    }
    return 1;
}

TRACK_EXPORT int32_t TRACK_CDECL calib_exit(void* /*handle*/) {
    ++exitCalls;
    return 1;
}
#endif

}  // extern "C"
