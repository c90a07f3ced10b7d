#include "survey/TransmitterLines.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace survey {

namespace {

// A float as the device's option reader gets it back: nine significant digits, '.' as the
// point, no "-0". A matrix element below 5e-10 is rounding left over from a zero (a float
// near 1 resolves 6e-8) and is written as 0.
std::string number(float value) {
    if (std::fabs(value) < 5e-10f) return "0";
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(9);
    out << value;
    return out.str();
}

// The value in feet the device stores for an option value v written in unit: v read as a
// float, multiplied by the unit's single-precision factor in double, stored as a float.
float deviceFeet(float value, LengthUnit unit) {
    const float factor = static_cast<float>(feetPerUnit(unit));
    return static_cast<float>(static_cast<double>(value) * static_cast<double>(factor));
}

}  // namespace

TransmitterLines transmitterLines(const RigidFit& fit, LengthUnit unit) {
    float offset[3];
    for (int k = 0; k < 3; ++k) {
        offset[k] = static_cast<float>(fit.offsetFeet[k] / feetPerUnit(unit));
    }
    const auto deviceSum = [&]() {
        return static_cast<double>(deviceFeet(offset[0], unit)) + deviceFeet(offset[1], unit) +
               deviceFeet(offset[2], unit);
    };
    if (offset[0] != 0 || offset[1] != 0 || offset[2] != 0) {
        int largest = 0;
        for (int k = 1; k < 3; ++k) {
            if (std::fabs(offset[k]) > std::fabs(offset[largest])) largest = k;
        }
        // A unit's factor may round one step away; a few steps always leave the sum.
        for (int step = 0; step < 8 && deviceSum() == 0.0; ++step) {
            offset[largest] = std::nextafter(offset[largest], 2 * offset[largest]);
        }
    }

    TransmitterLines lines;
    lines.offsetLine = "transmitteroffset";
    for (const float value : offset) lines.offsetLine += " " + number(value);
    if (unit != LengthUnit::Feet) lines.offsetLine += std::string(" ") + lengthUnitName(unit);

    lines.rotationLine = "transmitterrotationmatrix";
    const Eigen::Matrix3d rowMatrix = fit.scale * fit.rotation.transpose();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            lines.rotationLine += " " + number(static_cast<float>(rowMatrix(row, column)));
        }
    }
    return lines;
}

}  // namespace survey
