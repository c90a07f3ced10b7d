// A calibration library for the adapter tests: records every call and changes the pose so
// that the caller can see it (x + 1 foot, roll set to 42 degrees).
#include <cstring>

#include "CalibTestLibrary.h"
#include "platform/Export.h"

namespace {
CalibTestState state;
int handleToken;  // its address is the handle calib_init gives out
}  // namespace

extern "C" {

TRACK_EXPORT CalibTestState* TRACK_CDECL calibtest_state() { return &state; }

TRACK_EXPORT void* TRACK_CDECL calib_init(char** args, int32_t count) {
    ++state.initCalls;
    state.initCount = count;
    state.initArgs = args;
    for (int32_t i = 0; i < count && i < 10; ++i) {
        state.initArgAddress[i] = args[i];
        std::strncpy(state.initArgText[i], args[i], sizeof state.initArgText[i] - 1);
    }
    return &handleToken;
}

TRACK_EXPORT int32_t TRACK_CDECL calib_evaluate(void* handle, float* pose) {
    ++state.evaluateCalls;
    state.evaluateHandle = handle;
    state.evaluatePose = pose;
    pose[0] += 1.0f;
    pose[5] = 42.0f;
    return 1;
}

TRACK_EXPORT int32_t TRACK_CDECL calib_exit(void* handle) {
    ++state.exitCalls;
    state.exitHandle = handle;
    return 1;
}

}  // extern "C"
