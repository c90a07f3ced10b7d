// The JSON report of a survey (--survey-report): the points file, the station, every take
// of every point with all its samples, the fits and their figures, so that a survey can be
// refitted or compared later without the room. Lengths are in feet, in the unit's frame for
// what was measured and in the host's frame for what was surveyed.
#pragma once

#include <string>
#include <vector>

#include "survey/RigidFit.h"
#include "survey/SurveyErrors.h"
#include "trackhost/SurveyConfig.h"
#include "trackhost/SurveySession.h"
#include "trackhost/SurveySettings.h"

// The figures of one way of delivering the points (before alignment, after it, after it with
// a correction field).
struct NamedFigures {
    std::string name;  // "before alignment", "after alignment", "polynomial of order 2", ...
    survey::ErrorFigures figures;
};

// How the survey ended and what was fitted from it.
struct SurveyOutcome {
    std::string ending;   // "complete", "ended by the user", "interrupted", "sensor never still"
    bool fitted = false;  // alignment holds a good fit
    survey::RigidFit alignment;              // when fitted
    SurveyFrame frame = SurveyFrame::rigid;  // how alignment was fitted (--survey-frame)
    std::vector<std::string> optionLines;    // the lines to paste into the configuration
    std::vector<NamedFigures> figures;       // in the order printed
    std::string correction;                  // the correction written: its description; or empty
    std::string correctionPath;              // where it was written
    std::vector<std::string> problems;       // why a fit was not made or not written
};

std::string surveyReportJson(const SurveySettings& settings, const SurveySession& session,
                             const std::vector<SetAsideLine>& setAside,
                             const SurveyOutcome& outcome);

// Where the view draws a survey's points (feet, host frame): each point's surveyed position,
// and, once taken, where the device delivered it without the transmitter lines (its
// measured position as it is), after the alignment and after alignment and correction
// (both known only once fitted; empty otherwise, in the order of the taken points).
struct SurveyDrawing {
    std::vector<Eigen::Vector3d> alignedFeet;
    std::vector<Eigen::Vector3d> correctedFeet;
};

// The view's "survey" event: {"kind":"survey","arrowScale":20,"points":[{"name":...,
// "surveyed":[x,y,z],"measured":[...],"aligned":[...],"corrected":[...]}, ...]}, a point's
// later positions left out until they are known. arrowScale is how many times their length
// the view draws the errors after the fit, which are too short to see otherwise.
std::string surveyViewEvent(const SurveySession& session, const SurveyDrawing& drawing);

// Writes text to path as a whole: into a scratch file beside it, then put in its place, so
// that path holds either its old content or all of the new. False with problem set.
bool writeWholeFile(const std::string& path, const std::string& text, std::string& problem);
