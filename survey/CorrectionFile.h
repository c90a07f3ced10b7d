// The correction file: a correction field (CorrectionField.h) as text, written by the survey
// and read by the correction calibration library. docs/correction-file.md describes it:
//
//     vadizav-correction 1
//     # comments anywhere, blank lines too
//     kind polynomial          (or: kind grid)
//     order 3                  (polynomial: 2 to 4; grid: 1)
//     low -5.1 -0.2 -5.3       (the box, unit frame, feet)
//     high 5.2 8.1 5.0
//     terms 20                 (polynomial: then one line "dx dy dz" a term)
//     nodes 17 17 17           (grid, instead of terms: then one line "dx dy dz" a node)
//     ...
//     end
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "survey/CorrectionField.h"

namespace survey {

constexpr int kCorrectionFileVersion = 1;

struct CorrectionFile {
    bool good = false;
    std::string problem;  // when !good: one sentence, naming the file and the line
    CorrectionField field;
};

// Reads a correction file. sourceName starts the problem ("room.correction line 7: ...").
// Every part is checked: the first line and its version, the kind and its order, a box of
// finite bounds with low below high on each axis, the count of terms (the order's) or of
// nodes (2 to 64 an axis), every value line (three finite numbers), the end line, and
// nothing but comments after it. The first fault ends the reading.
CorrectionFile readCorrection(std::istream& in, const std::string& sourceName);
// readCorrection of the file at path; a file that cannot be opened is a problem naming it.
CorrectionFile readCorrectionFile(const std::string& path);

// Writes field (which must be well formed, as a fit's is) with the comment lines first
// ("# " is put in front of each), every number with 17 significant digits so that reading
// gives back the same doubles. False when the stream fails.
bool writeCorrection(std::ostream& out, const CorrectionField& field,
                     const std::vector<std::string>& comments = {});
// writeCorrection into path: written beside it first and moved into place when complete,
// so a failed write leaves no half file. False, with problem set, when it cannot be done.
bool writeCorrectionFile(const std::string& path, const CorrectionField& field,
                         const std::vector<std::string>& comments, std::string* problem);

}  // namespace survey
