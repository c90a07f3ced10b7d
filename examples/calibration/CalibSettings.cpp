/*
 * Turns the words of a calibration line into scale, offset and angle corrections and applies them
 * to poses. Parsing splits each word at its first equals sign, reads the numbers after it and
 * copies them into the array that the name selects. The filled settings are then only read, both
 * when a pose is corrected in place and when they are described. No state is kept here between
 * calls.
 */
#include "examples/calibration/CalibSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A comma-separated list of decimal numbers, each read whole ("1.5", "-2e-1"); false for
// an empty item, trailing text or a value that is not finite.
bool readNumbers(const std::string& text, std::vector<double>& values) {
    values.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Catches "1,,2" and a trailing comma. Without this test strtod would turn the empty item
        // into 0 and the end check below would pass.
        if (item.empty()) return false;
        char* end = nullptr;
        const double value = std::strtod(item.c_str(), &end);
        // "1.5ft" stops at the f and fails; "1e999" overflows to infinity and fails too.
        if (*end != '\0' || !std::isfinite(value)) return false;
        values.push_back(value);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

std::string triple(const double* values) {
    char text[96];
    std::snprintf(text, sizeof text, "%g, %g, %g", values[0], values[1], values[2]);
    return text;
}

}  // namespace

bool parseCalibArguments(char* const* args, int32_t count, CalibSettings& settings,
                         std::string& problem) {
    // Starting from the defaults lets an argument that is not given leave its part of the pose
    // unchanged.
    settings = CalibSettings();
    for (int32_t i = 0; i < count; ++i) {
        const std::string arg = args[i] != nullptr ? args[i] : "";
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        std::vector<double> values;
        // The npos test must come first: npos + 1 wraps to 0, so a bare "5" would otherwise be
        // read as a value. A null argument became "" and fails here too.
        if (equals == std::string::npos || !readNumbers(arg.substr(equals + 1), values)) {
            problem = "argument " + std::to_string(i + 1) + " \"" + arg +
                      "\" is not of the form name=number,... (offset=dx,dy,dz, scale=s, "
                      "scale=sx,sy,sz or angles=da,de,dr).";
            return false;
        }
        double* target = nullptr;
        if (name == "offset" && values.size() == 3) target = settings.offset;
        else if (name == "angles" && values.size() == 3) target = settings.angles;
        else if (name == "scale" && (values.size() == 3 || values.size() == 1))
            target = settings.scale;
        if (target == nullptr) {
            problem = "argument " + std::to_string(i + 1) + " \"" + arg +
                      "\" is not one of offset=dx,dy,dz, scale=s, scale=sx,sy,sz or "
                      "angles=da,de,dr.";
            return false;
        }
        // "scale=2" fills all three factors with 2. A repeated name overwrites the earlier one.
        for (int k = 0; k < 3; ++k) target[k] = values.size() == 1 ? values[0] : values[k];
    }
    return true;
}

void apply(const CalibSettings& settings, float* pose) {
    for (int k = 0; k < 3; ++k) {
        // Scaling comes first, so the offset is not scaled: scale 2 and offset 1 turn 3 into 7.
        pose[k] = static_cast<float>(settings.scale[k] * pose[k] + settings.offset[k]);
        pose[3 + k] = static_cast<float>(pose[3 + k] + settings.angles[k]);
    }
}

std::string describe(const CalibSettings& settings) {
    return "scale " + triple(settings.scale) + "; offset " + triple(settings.offset) +
           " feet; angles " + triple(settings.angles) + " degrees.";
}
