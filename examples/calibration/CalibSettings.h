// The correction of calib_example and the reading of its arguments.
#pragma once

#include <cstdint>
#include <string>

struct CalibSettings {
    double scale[3] = {1, 1, 1};   // x, y, z factors
    double offset[3] = {0, 0, 0};  // feet
    double angles[3] = {0, 0, 0};  // degrees: azimuth, elevation, roll
};

// Reads "offset=dx,dy,dz", "scale=s", "scale=sx,sy,sz" and "angles=da,de,dr". False, with
// problem set to a sentence naming the argument, for anything else; settings is then
// unspecified.
bool parseCalibArguments(char* const* args, int32_t count, CalibSettings& settings,
                         std::string& problem);

// Corrects a pose of six floats: x, y, z (feet), azimuth, elevation, roll (degrees).
void apply(const CalibSettings& settings, float* pose);

// One line that tells the user what is applied.
std::string describe(const CalibSettings& settings);
