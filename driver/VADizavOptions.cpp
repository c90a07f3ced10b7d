// The driver's own option lines: port, verbose, reset, position and the wand stations.
#include <cctype>
#include <iostream>

#include "driver/VADizav.h"
#include "frame/CConfigH.h"
#include "frame/ParseHelpers.h"

namespace {

constexpr const char* kIncomplete = "Incomplete option line found for ";
constexpr const char* kTooMany = "Too many args found for ";
constexpr const char* kInvalidString = "Invalid string found for ";
constexpr const char* kInvalidArg = "Invalid arg found for ";

// A value that reads as 0 while it starts with a letter is a word, not a number.
bool isWordForZero(const char* text, double value) {
    return value == 0.0 && std::isalpha(static_cast<unsigned char>(text[0])) != 0;
}

bool isKeyword(const char* name, const char* keyword) { return compareNoCase(name, keyword) == 0; }

// Reports the argument count of option against exactly count; true when it matches.
template <typename Report>
bool hasArgCount(const ConfigOption& option, uint32_t count, Report report) {
    if (option.argCount < count) {
        report(kIncomplete);
        return false;
    }
    if (option.argCount > count) {
        report(kTooMany);
        return false;
    }
    return true;
}

}  // namespace

void VADizav::reportOption(const char* reason, const char* label, uint32_t line,
                           const char* tail) const {
    printer->errorLine("VADizav: ", reason, label, line, tail);
}

bool VADizav::applyOwnOptions() {
    bool allApplied = true;
    for (uint32_t i = 0; i < config->optionCount && i < kMaxConfigOptions; ++i) {
        ConfigOption& option = config->options[i];
        if (option.name == nullptr) continue;
        bool applied;
        if (isKeyword(option.name, "port") || isKeyword(option.name, "serialport")) {
            const char* label = "SerialPort at line ";
            applied = hasArgCount(option, 1, [&](const char* reason) {
                reportOption(reason, label, option.lineNumber);
            });
            const int32_t value = applied ? toInteger(option.args[0]) : 0;
            if (applied && isWordForZero(option.args[0], value)) {
                reportOption(kInvalidArg, label, option.lineNumber);
                applied = false;
            }
            if (applied) {
                // The argument as the user wrote it, on its own line, before it is used.
                std::cout << option.args[0];
                endMessageLine();
                port = value;
            }
        } else if (isKeyword(option.name, "verbose")) {
            bool on = verbose != 0;
            applied = applySwitch(option, "Verbose at line ", on);
            if (applied) verbose = on ? 1 : 0;
        } else if (isKeyword(option.name, "reset")) {
            applied = applySwitch(option, "Reset at line ", resetRequested);
        } else if (isKeyword(option.name, "position")) {
            applied = applyPosition(option);
        } else if (isKeyword(option.name, "controller") || isKeyword(option.name, "controllers") ||
                   isKeyword(option.name, "wand") || isKeyword(option.name, "wands")) {
            applied = applyControllers(option);
        } else {
            continue;  // left for the settings components
        }
        if (applied) {
            option.consumed = 1;
        } else {
            allApplied = false;
        }
    }
    return allApplied;
}

bool VADizav::applySwitch(const ConfigOption& option, const char* label, bool& value) {
    auto report = [&](const char* reason) { reportOption(reason, label, option.lineNumber); };
    if (!hasArgCount(option, 1, report)) return false;
    const char* word = option.args[0];
    if (isKeyword(word, "yes") || isKeyword(word, "on")) {
        value = true;
    } else if (isKeyword(word, "no") || isKeyword(word, "off")) {
        value = false;
    } else {
        report(kInvalidString);
        return false;
    }
    return true;
}

bool VADizav::applyPosition(const ConfigOption& option) {
    auto report = [&](const char* reason) {
        reportOption(reason, "Position at line ", option.lineNumber);
    };
    if (!hasArgCount(option, 4, report)) return false;
    const int32_t station = toInteger(option.args[0]);
    if (station < 1 || station > static_cast<int32_t>(kStations)) {
        report(kInvalidArg);
        return false;
    }
    // Coordinates are read as strtod reads them in the C locale ("0x10" is 16); a word, an
    // infinity, a NaN or a value beyond a float's range is refused.
    float position[3];
    for (int axis = 0; axis < 3; ++axis) {
        if (!readRealArgument(option.args[1 + axis], RealNotation::Strtod, &position[axis])) {
            report(kInvalidArg);
            return false;
        }
    }
    const uint32_t index = static_cast<uint32_t>(station) - 1;
    for (int axis = 0; axis < 3; ++axis) fixedPositionFeet[index][axis] = position[axis];
    fixedPositionSet[index] = true;
    return true;
}

bool VADizav::applyControllers(const ConfigOption& option) {
    const char* label = "Controller(s) at line ";
    // The count reports name the number of arguments the line needs.
    auto reportCount = [&](const char* reason) {
        reportOption(reason, label, option.lineNumber, ", requires 8 arguments.");
    };
    if (!hasArgCount(option, kStations, reportCount)) return false;
    bool enabled[kStations];
    for (uint32_t s = 0; s < kStations; ++s) {
        const char* text = option.args[s];
        const int32_t value = toInteger(text);
        if ((value != 0 && value != 1) || isWordForZero(text, value)) {
            reportOption(kInvalidArg, label, option.lineNumber);
            return false;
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
    return true;
}
