// The length units a survey's numbers may be written in: the device's own unit words, so a
// points file and an option line read alike.
#pragma once

#include <string_view>

namespace survey {

enum class LengthUnit {
    Feet,         // "feet" (the device's unit: every length inside the survey is in feet)
    Inches,       // "inches"
    Metres,       // "meters" or "m"
    Centimetres,  // "cm"
};

// The unit of a word, in any letter case ("feet", "inches", "meters", "m", "cm"); false, with
// unit unchanged, for any other word.
bool lengthUnitByName(std::string_view name, LengthUnit* unit);

// How many feet one of the unit is: the factors the device applies to its own option lines
// (1, 1/12, 3.28084, 0.0328084).
double feetPerUnit(LengthUnit unit);

// The device's word for the unit ("feet", "inches", "meters", "cm").
const char* lengthUnitName(LengthUnit unit);

}  // namespace survey
