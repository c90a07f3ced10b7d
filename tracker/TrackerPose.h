// One tracker pose as the driver and calibration libraries see it: six packed floats.
#pragma once

struct TrackerPose {
    float x;  // position, host unit (the driver delivers feet)
    float y;
    float z;
    float azim;  // degrees, rotation about the y axis
    float elev;  // degrees, rotation about the x axis
    float roll;  // degrees, rotation about the z axis
};

// Calibration libraries receive a pointer to the six floats.
static_assert(sizeof(TrackerPose) == 6 * sizeof(float), "TrackerPose is six packed floats");
