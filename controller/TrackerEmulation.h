// The optional tracker-emulation record of one controller: an emulated tracker whose pose
// starts at initialPose and is driven by the assigned valuators. The option parser sets it
// and the summary prints it; the data cycle does not read it.
#pragma once

#include <cstdint>

struct TrackerEmulation {
    // Six single-precision values: position in feet, angles in degrees.
    struct Pose {
        float x;
        float y;
        float z;
        float azim;
        float elev;
        float roll;
    };

    static constexpr uint32_t kAxisCount = 6;  // x, y, z, azim, elev, roll

    uint32_t trackerId;                   // emulated tracker number; the parser stores 0
    Pose initialPose;                     // initial values of the emulated tracker
    uint32_t valuatorAssign[kAxisCount];  // real valuator per axis (x ... roll); 0 is none
    uint32_t resetButton;                 // real button that resets the emulation; 0 is none
    double reserved;                      // written as 0.0; nothing reads it
};
