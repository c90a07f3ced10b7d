/*
 * Turns unit words into LengthUnit values, and those into feet factors and display words. Parsing
 * searches a table, while the factor and the display word come from separate switches, so a new
 * unit needs a row and a case in both.
 */
#include "survey/LengthUnit.h"

#include <cctype>

namespace survey {

namespace {

struct UnitWord {
    const char* name;
    LengthUnit unit;
};

// Two words share Metres, so a length read as "m" is named "meters" by lengthUnitName.
constexpr UnitWord kUnitWords[] = {
    {"feet", LengthUnit::Feet}, {"inches", LengthUnit::Inches},  {"meters", LengthUnit::Metres},
    {"m", LengthUnit::Metres},  {"cm", LengthUnit::Centimetres},
};

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for a negative char other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool lengthUnitByName(std::string_view name, LengthUnit* unit) {
    for (const UnitWord& word : kUnitWords) {
        if (equalNoCase(name, word.name)) {
            *unit = word.unit;
            return true;
        }
    }
    return false;
}

double feetPerUnit(LengthUnit unit) {
    switch (unit) {
    case LengthUnit::Feet:
        return 1.0;
    case LengthUnit::Inches:
        return 1.0 / 12.0;
    case LengthUnit::Metres:
        return 3.28084;
    case LengthUnit::Centimetres:
        return 0.0328084;
    }
    // Reached only by a value outside the enumerators, which then counts as feet.
    return 1.0;
}

const char* lengthUnitName(LengthUnit unit) {
    switch (unit) {
    case LengthUnit::Feet:
        return "feet";
    case LengthUnit::Inches:
        return "inches";
    case LengthUnit::Metres:
        return "meters";
    case LengthUnit::Centimetres:
        return "cm";
    }
    return "feet";
}

}  // namespace survey
