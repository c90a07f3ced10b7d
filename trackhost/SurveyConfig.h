// The configuration a survey runs the device with: the user's own, less the lines that
// would change the positions the survey measures. The survey wants the station's position
// in the unit's frame as the device sees it before its transmitter frame and before any
// calibration library, since what it fits replaces those lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "trackhost/HostConfig.h"

struct SetAsideLine {
    uint32_t lineNumber;
    std::string keyword;  // as written
    std::string reason;   // why the survey runs without it
};

struct SurveyConfig {
    std::unique_ptr<HostConfig> config;  // the lines the device gets
    std::vector<SetAsideLine> setAside;  // in the file's order
};

// The table's lines without the transmitter frame (transmitteroffset, transmitterrotation,
// transmitterrotationmatrix), the calibration line (calibration, calib), the sensor
// translations (added in the room's frame, after the transmitter frame) and a fixed
// position of the surveyed station; every other line as it was, with its line number.
SurveyConfig surveyConfig(const CConfigH& table, uint32_t station);
