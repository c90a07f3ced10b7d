// The device's transmitter option lines that put a rigid fit into a configuration:
//
//     transmitteroffset x y z [unit]
//     transmitterrotationmatrix m0 m1 m2 m3 m4 m5 m6 m7 m8
//
// The device applies them to a position p of the unit's frame as the row vector p * M + t:
// M holds the fit's rotation transposed (row i of M is column i of the rotation), times the
// fit's scale when there is one, and t its offset. A scale in the matrix scales positions
// only: the device reads the angles from the matrix's directions, so they stay correct.
#pragma once

#include <string>

#include "survey/LengthUnit.h"
#include "survey/RigidFit.h"

namespace survey {

struct TransmitterLines {
    std::string offsetLine;    // "transmitteroffset x y z" in feet, or with the unit word
    std::string rotationLine;  // "transmitterrotationmatrix m0 ... m8", row order
};

// The two lines of fit, the offset in unit (the unit word is written unless it is feet).
// Numbers are written in the C locale's notation with nine significant digits, so the device
// reads back the single-precision values it computes with. The lines replace any transmitter
// lines of the configuration. The device ignores an offset line whose three values sum to
// exactly 0 as it reads them; an offset that is not zero but would sum so is written with one
// value moved by the smallest step a float can make, so that it is not lost.
TransmitterLines transmitterLines(const RigidFit& fit, LengthUnit unit = LengthUnit::Feet);

}  // namespace survey
