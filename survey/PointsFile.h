// The points file of a room survey: one surveyed point a line, its name and its position in
// the host's frame,
//
//     # name            x    y    z    [unit]
//     corner-front-left 5    0    5
//     floor-centre      0    0    0    cm
//
// in feet, or in the unit named last on the line (the device's words: feet, inches, meters,
// m, cm; any letter case). Blank lines and lines whose first non-blank character is '#'
// are skipped. A name is one word and names a single point of the file. Numbers are
// decimal ('.' as the point, whatever the locale) and finite.
#pragma once

#include <Eigen/Core>
#include <istream>
#include <string>
#include <vector>

namespace survey {

struct SurveyPoint {
    std::string name;          // as written in the file
    Eigen::Vector3d hostFeet;  // surveyed position, host frame, feet
    int lineNumber = 0;        // 1-based line of the file it came from
};

struct PointsFile {
    std::vector<SurveyPoint> points;    // the good lines, in file order
    std::vector<std::string> problems;  // one sentence a refused line (or the file), in order

    // True when the file was read and not one line was refused.
    bool good() const { return problems.empty(); }
};

// Reads a points file from in. sourceName starts every problem ("points.txt line 4: ...").
// Each refused line is one problem naming its line number and what is wrong with it: too
// few or too many words, a number that is not one, an unknown unit, a name used twice. A
// file without a single point is a problem too. Reading goes on after a refused line, so
// every bad line is reported at once; points holds the good ones.
PointsFile readPoints(std::istream& in, const std::string& sourceName);

// readPoints of the file at path; a file that cannot be opened is one problem naming it.
PointsFile readPointsFile(const std::string& path);

}  // namespace survey
