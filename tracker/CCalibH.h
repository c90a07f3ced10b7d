// Adapter for a user's calibration library, which exports (extern "C", cdecl)
//   void*   calib_init(char** args, int32_t count)
//   int32_t calib_evaluate(void* handle, float* pose)  // x, y, z feet; azim, elev, roll degrees
//   int32_t calib_exit(void* handle)
#pragma once

#include <cstdint>

#include "frame/CDynamicLibH.h"
#include "platform/Export.h"
#include "tracker/TrackerPose.h"

extern "C" {
using CalibInitFunction = void*(TRACK_CDECL*)(char** args, int32_t count);
using CalibEvaluateFunction = int32_t(TRACK_CDECL*)(void* handle, float* pose);
using CalibExitFunction = int32_t(TRACK_CDECL*)(void* handle);
}

class CCalibH : public CDynamicLibH {
public:
    static constexpr int32_t kMaxArgs = 10;
    // Entry-point cache slots; slot 2 is unused.
    static constexpr uint32_t kInitSlot = 0;
    static constexpr uint32_t kEvaluateSlot = 1;
    static constexpr uint32_t kExitSlot = 3;

    // Loads libraryName (a failure is reported by the base and shows in init's result).
    // Without a printer the default printer is renamed "CCalibH".
    CCalibH(const char* libraryName, const CMessageH* printer);
    // Calls calib_exit when calib_init was called and exit() was not, so that a library
    // whose owner goes without stop still finishes; then frees argument copies that exit()
    // has not freed and unloads the library.
    ~CCalibH() override;

    // Copies count (0 to 10) strings and calls calib_init with the copies; false when the
    // library has no calib_init (the copies are kept) or count is out of range.
    bool init(char* const* args, int32_t count);
    // calib_evaluate(handle, pose): the library may change the pose in place. False when
    // the library has no calib_evaluate.
    bool evaluate(TrackerPose* pose);
    // Frees the argument copies and calls calib_exit; false when it is not exported.
    bool exit();

    // True from a call of calib_init until exit(): the library waits to be told to finish.
    bool exitPending() const { return started; }
    void* calibHandle() const { return handle; }
    int32_t argumentCount() const { return argCount; }
    const char* argument(int32_t index) const;  // null outside 0 to argCount - 1

private:
    void releaseArgs();

    void* handle = nullptr;     // calib_init's result, given back unchanged
    bool started = false;       // calib_init was called and exit() not yet
    char* args[kMaxArgs] = {};  // own heap copies of the arguments
    int32_t argCount = 0;       // valid entries in args
};
