// calib_example: a sample calibration library for the VADizav plug-in, a starting point
// for your own. It corrects every pose with a per-axis scale and offset of the position
// and an offset of each angle:
//
//     x' = sx * x + dx    azim' = azim + da
//     y' = sy * y + dy    elev' = elev + de
//     z' = sz * z + dz    roll' = roll + dr
//
// Arguments (the words after the library name on the calibration line, any order):
//     offset=dx,dy,dz     feet, added after scaling (default 0,0,0)
//     scale=s             the same factor for x, y and z (default 1)
//     scale=sx,sy,sz      one factor per axis
//     angles=da,de,dr     degrees, added to azimuth, elevation and roll (default 0,0,0)
//
// The plug-in calls calib_init once at the end of its init, calib_evaluate for every pose
// (x, y, z in feet and azimuth, elevation, roll in degrees, in the host's axes, before
// the transmitter and sensor frames) and calib_exit in its stop.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>

#include "examples/calibration/CalibSettings.h"
#include "platform/Export.h"

extern "C" {

TRACK_EXPORT void* TRACK_CDECL calib_init(char** args, int32_t count) {
    CalibSettings settings;
    std::string problem;
    if (!parseCalibArguments(args, count, settings, problem)) {
        // A null handle leaves every pose as it is; the message says why.
        std::cout << "calib_example: ERROR: " << problem << " No correction is applied."
                  << std::endl;
        return nullptr;
    }
    std::cout << "calib_example: INFO: " << describe(settings) << std::endl;
    return new (std::nothrow) CalibSettings(settings);
}

TRACK_EXPORT int32_t TRACK_CDECL calib_evaluate(void* handle, float* pose) {
    if (handle == nullptr || pose == nullptr) return 0;
    apply(*static_cast<const CalibSettings*>(handle), pose);
    return 1;
}

TRACK_EXPORT int32_t TRACK_CDECL calib_exit(void* handle) {
    delete static_cast<CalibSettings*>(handle);
    return 1;
}

}  // extern "C"
