// What --survey and its options ask for.
#pragma once

#include <cstdint>
#include <string>

// --survey-frame: the rigid fit of the points alone, or the frame fitted together with a
// polynomial distortion that vanishes at the transmitter (the unit's own frame).
enum class SurveyFrame { rigid, joint };

struct SurveySettings {
    std::string pointsPath;         // --survey POINTS; empty: no survey
    uint32_t station = 1;           // --survey-station N: the station whose sensor is carried
    std::string reportPath;         // --survey-report FILE: the JSON report; empty: none
    std::string correctionPath;     // --survey-correction FILE; empty: beside the points file
    uint32_t samplesPerTake = 100;  // --survey-samples N: cycles a take averages
    double stillInches = 0.25;      // --survey-still IN: how far a take's samples may stray
    std::string fit = "auto";       // --survey-fit: the correction fit written (poly2 ... grid)
    SurveyFrame frame = SurveyFrame::rigid;  // --survey-frame

    bool enabled() const { return !pointsPath.empty(); }
};
