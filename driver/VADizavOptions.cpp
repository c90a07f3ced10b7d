// The driver's own option lines: port, verbose, reset, position and the wand stations, one
// row each in the driver's keyword table.
#include "driver/VADizav.h"
#include "frame/CConfigH.h"
#include "frame/OptionKeywords.h"
#include "frame/ParseHelpers.h"

bool VADizav::applyOwnOptions() {
    using Row = OptionKeyword<VADizav>;
    static const Row kKeywords[] = {
        {{"port", "serialport"},
         exactArgCount(1),
         "SerialPort at line ",
         [](VADizav& d, const ConfigOption& o) { return d.applyPort(o); }},
        {{"verbose"},
         exactArgCount(1),
         "Verbose at line ",
         [](VADizav& d, const ConfigOption& o) {
             bool on = d.verbose != 0;
             const LineOutcome outcome = applySwitch(o, on);
             d.verbose = on ? 1 : 0;
             return outcome;
         }},
        {{"reset"},
         exactArgCount(1),
         "Reset at line ",
         [](VADizav& d, const ConfigOption& o) { return applySwitch(o, d.resetRequested); }},
        {{"position"},
         exactArgCount(4),
         "Position at line ",
         [](VADizav& d, const ConfigOption& o) { return d.applyPosition(o); }},
        // The count reports name the number of arguments the line needs.
        {{"controller", "controllers", "wand", "wands"},
         exactArgCount(kStations, ", requires 8 arguments."),
         "Controller(s) at line ",
         [](VADizav& d, const ConfigOption& o) { return d.applyControllers(o); }},
    };
    return applyOptionLines(*config, kKeywords, *this, *printer, "VADizav: ");
}

LineOutcome VADizav::applyPort(const ConfigOption& option) {
    const int32_t value = toInteger(option.args[0]);
    if (isWordForZero(option.args[0], value)) return lineFailed(kInvalidArg);
    // The argument as the user wrote it, on its own line, before it is used.
    continueMessageLine(option.args[0]);
    port = value;
    return lineApplied();
}

LineOutcome VADizav::applySwitch(const ConfigOption& option, bool& value) {
    return readSwitch(option.args[0], &value) ? lineApplied() : lineFailed(kInvalidString);
}

LineOutcome VADizav::applyPosition(const ConfigOption& option) {
    const int32_t station = toInteger(option.args[0]);
    if (station < 1 || station > static_cast<int32_t>(kStations)) return lineFailed(kInvalidArg);
    // Coordinates are read as strtod reads them in the C locale ("0x10" is 16); a word, an
    // infinity, a NaN or a value beyond a float's range is refused.
    float position[3];
    for (int axis = 0; axis < 3; ++axis) {
        if (!readRealArgument(option.args[1 + axis], RealNotation::Strtod, &position[axis])) {
            return lineFailed(kInvalidArg);
        }
    }
    const uint32_t index = static_cast<uint32_t>(station) - 1;
    for (int axis = 0; axis < 3; ++axis) fixedPositionFeet[index][axis] = position[axis];
    fixedPositionSet[index] = true;
    return lineApplied();
}

LineOutcome VADizav::applyControllers(const ConfigOption& option) {
    bool enabled[kStations];
    for (uint32_t s = 0; s < kStations; ++s) {
        const char* text = option.args[s];
        const int32_t value = toInteger(text);
        if ((value != 0 && value != 1) || isWordForZero(text, value)) {
            return lineFailed(kInvalidArg);
        }
        enabled[s] = value == 1;
    }
    // The last applied line decides which stations are wands, and so what configure gives:
    // 1 while a wand is enabled, 2 when none is.
    activeControllerCount = 0;
    for (uint32_t s = 0; s < kStations; ++s) {
        controllerEnabled[s] = enabled[s];
        if (enabled[s]) ++activeControllerCount;
    }
    configureResult =
        activeControllerCount != 0 ? kConfiguredWithControllers : kConfiguredWithoutControllers;
    return lineApplied();
}
