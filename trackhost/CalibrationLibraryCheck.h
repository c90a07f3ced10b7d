// After an init that failed, trackhost looks at the calibration libraries named in the
// configuration itself, the way the device finds them (a bare name beside trackhost first,
// then through the system's search order; a path as it is), and says of each one that
// does not load whether the file is missing or is not a loadable library.
#pragma once

#include <string>
#include <vector>

#include "frame/CConfigH.h"

struct CalibrationLine {
    uint32_t lineNumber;
    std::string library;  // the first argument of the calibration line
};

// The configuration's calibration lines, in order.
std::vector<CalibrationLine> calibrationLines(const CConfigH& config);

// Why the library of line cannot be loaded, as a sentence; empty when it loads.
// folder is trackhost's own, ending in a path separator.
std::string calibrationLibraryProblem(const CalibrationLine& line, const std::string& folder);
