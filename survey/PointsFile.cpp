/*
 * Parses survey points from a stream, one a line, into host positions in feet. A faulty line adds
 * one problem and is skipped while reading goes on, so the result can hold both points and
 * problems, and a caller must look at both.
 */
#include "survey/PointsFile.h"

#include <fstream>
#include <set>
#include <sstream>

#include "survey/LengthUnit.h"
#include "survey/TextWords.h"

namespace survey {

PointsFile readPoints(std::istream& in, const std::string& sourceName) {
    PointsFile file;
    std::set<std::string> names;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Counted before comments and blanks are skipped, so reported numbers match the source's
        // own lines.
        ++lineNumber;
        const std::vector<std::string> words = wordsOf(line);
        if (isCommentOrBlank(words)) continue;
        const std::string where = sourceName + " line " + std::to_string(lineNumber) + ": ";
        if (words.size() < 4 || words.size() > 5) {
            file.problems.push_back(
                where + "expected a name, x, y, z and an optional unit, found " +
                std::to_string(words.size()) + " word" + (words.size() == 1 ? "" : "s") + ".");
            continue;
        }
        SurveyPoint point;
        point.name = words[0];
        point.lineNumber = lineNumber;
        bool numbersGood = true;
        // Stops at the first bad number, which keeps it to one problem a line.
        for (int k = 0; k < 3 && numbersGood; ++k) {
            double value = 0;
            if (!readNumber(words[1 + k], &value)) {
                file.problems.push_back(where + "\"" + words[1 + k] + "\" (" + "xyz"[k] + " of " +
                                        point.name + ") is not a finite number.");
                numbersGood = false;
            }
            point.hostFeet[k] = value;
        }
        if (!numbersGood) continue;
        LengthUnit unit = LengthUnit::Feet;
        if (words.size() == 5 && !lengthUnitByName(words[4], &unit)) {
            file.problems.push_back(where + "\"" + words[4] +
                                    "\" is not a unit (feet, inches, meters, m or cm).");
            continue;
        }
        // Names are recorded only once the numbers and unit have passed, so a rejected line does
        // not reserve its name. The comparison is exact: "A1" and "a1" are two points.
        if (!names.insert(point.name).second) {
            file.problems.push_back(where + "the name " + point.name +
                                    " is used by an earlier line; each point needs a name of "
                                    "its own.");
            continue;
        }
        // Scales all three coordinates at once: 24 inches becomes 24 * 1/12 = 2 feet.
        point.hostFeet *= feetPerUnit(unit);
        file.points.push_back(point);
    }
    // Only for input with nothing but comments and blanks; if every line was faulty, their own
    // problems already explain the empty list.
    if (file.points.empty() && file.problems.empty()) {
        file.problems.push_back(sourceName + ": no points (one a line: name x y z [unit]).");
    }
    return file;
}

PointsFile readPointsFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        PointsFile file;
        file.problems.push_back(path + ": cannot be opened for reading.");
        return file;
    }
    return readPoints(in, path);
}

}  // namespace survey
