// What the test calibration library saw, read by the tests through its extra export
// "calibtest_state" (the library is loaded twice by path, so both see the same module).
#pragma once

#include <cstdint>

struct CalibTestState {
    int32_t initCalls;
    int32_t initCount;  // count given to calib_init
    char** initArgs;    // array given to calib_init
    const char* initArgAddress[10];
    char initArgText[10][64];  // the strings as calib_init saw them
    int32_t evaluateCalls;
    void* evaluateHandle;
    float* evaluatePose;
    int32_t exitCalls;
    void* exitHandle;
};

using CalibTestStateFunction = CalibTestState* (*)();
