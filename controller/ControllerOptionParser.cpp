// CConCommonH::updateLookUpTable: applies the controller options of the host's option
// table. Every check of a line comes before any change, so a reported line leaves the
// look-up table exactly as it was.
#include <cctype>
#include <cstdio>
#include <iostream>

#include "controller/CConCommonH.h"
#include "frame/CConfigH.h"
#include "frame/CMessageH.h"
#include "frame/ParseHelpers.h"

namespace {

const char* const kIncomplete = "Incomplete option line found for ";
const char* const kTooManyArgs = "Too many args found for ";
const char* const kInvalidArg = "Invalid arg found for ";
const char* const kInvalidController = "Invalid controller ID found for ";
const char* const kInvalidValuator = "Invalid valuator ID found for ";
const char* const kInvalidButton = "Invalid button ID found for ";
const char* const kSameId = "Same ID found more than once in ";
const char* const kInvalidId = "Invalid ID found in ";

const char* const kOrderLabel = "Order at line ";
const char* const kOrderOptionLabel = "Order option at line ";
const char* const kScaleLabel = "ValuatorScale at line ";
const char* const kScaleOptionLabel = "ValuatorScale option at line ";
const char* const kEmulateLabel = "EmulateTracker at line ";
const char* const kEmulateOptionLabel = "EmulateTracker option at line ";

// One report line: an open ERROR message with empty text, then problem, label, line
// number and end text.
void report(const CMessageH& printer, const ConfigOption& option, const char* problem,
            const char* label, const char* end = ".") {
    printer.errorLine("", problem, label, option.lineNumber, end);
}

bool startsWithLetter(const char* text) {
    return std::isalpha(static_cast<unsigned char>(text[0])) != 0;
}

bool isKeyword(const ConfigOption& option, const char* keyword) {
    return option.name != nullptr && compareNoCase(option.name, keyword) == 0;
}

}  // namespace

bool CConCommonH::updateLookUpTable(CConfigH* config) {
    if (!controllers_) {
        printer->error("CConCommonH: lookup Null");
        return false;
    }
    if (config == nullptr) {
        printer->error("CConCommonH: config empty");
        return false;
    }

    bool failed = false;
    const uint32_t count =
        config->optionCount < kMaxConfigOptions ? config->optionCount : kMaxConfigOptions;
    for (uint32_t index = 0; index < count; ++index) {
        ConfigOption& option = config->options[index];
        bool handled = true;
        bool applied = false;
        if (isKeyword(option, "valuatororder")) {
            applied = applyOrder(option, true);
        } else if (isKeyword(option, "buttonorder")) {
            applied = applyOrder(option, false);
        } else if (isKeyword(option, "valuatorscale")) {
            applied = applyValuatorScale(option);
        } else if (isKeyword(option, "emulatetracker")) {
            applied = applyEmulateTracker(option);
        } else if (isKeyword(option, "controllerorder") || isKeyword(option, "unitorder") ||
                   isKeyword(option, "order")) {
            // An input connector has a fixed unit order: such lines are left to others.
            handled = !inputConnector;
            if (handled) {
                applied = applyControllerOrder(option);
            }
        } else {
            handled = false;
        }
        if (!handled) {
            continue;
        }
        if (applied) {
            option.consumed = 1;
        } else {
            failed = true;
        }
    }
    return !failed;
}

bool CConCommonH::applyOrder(ConfigOption& option, bool valuators) {
    if (option.argCount == 0) {
        report(*printer, option, kIncomplete, kOrderLabel);
        return false;
    }
    ControllerEntry* e = entry(static_cast<uint32_t>(toInteger(option.args[0])));
    if (e == nullptr) {
        report(*printer, option, kInvalidController, kOrderOptionLabel);
        return false;
    }
    uint32_t& count = valuators ? e->valuatorCount : e->buttonCount;
    uint32_t* order = valuators ? e->valuatorOrder : e->buttonOrder;
    const uint32_t orderSize = valuators ? kMaxValuators : kMaxButtons;
    const uint32_t largestAllowed = limitIdsToCounts_ ? count : orderSize;

    // Value k names the real valuator (button) delivered as output number k.
    const uint32_t valueCount = option.argCount - 1;
    uint32_t values[kMaxConfigArgs];
    uint32_t largest = 0;
    for (uint32_t k = 1; k <= valueCount; ++k) {
        const char* text = option.args[k];
        // Negative numbers become huge unsigned values and so fail the range check.
        const uint32_t value = static_cast<uint32_t>(toInteger(text));
        if (value == 0 && startsWithLetter(text)) {
            report(*printer, option, kInvalidArg, kOrderLabel);
            return false;
        }
        if (value != 0) {
            // There are only orderSize output positions; a real one named beyond the
            // last of them could not be delivered.
            if (k > orderSize) {
                report(*printer, option, kTooManyArgs, kOrderLabel);
                return false;
            }
            for (uint32_t j = 1; j < k; ++j) {
                if (values[j - 1] == value) {
                    report(*printer, option, kSameId, kOrderOptionLabel);
                    return false;
                }
            }
            if (value > largest) {
                largest = value;
            }
        }
        values[k - 1] = value;
    }
    if (largest > largestAllowed) {
        report(*printer, option, kInvalidId, kOrderOptionLabel);
        return false;
    }

    count = largest;
    for (uint32_t i = 0; i < orderSize; ++i) {
        order[i] = 0;
    }
    for (uint32_t k = 1; k <= valueCount; ++k) {
        if (values[k - 1] != 0) {
            order[values[k - 1] - 1] = k;
        }
    }
    return true;
}

bool CConCommonH::applyValuatorScale(ConfigOption& option) {
    if (option.argCount == 0) {
        report(*printer, option, kIncomplete, kScaleLabel);
        return false;
    }
    ControllerEntry* e = entry(static_cast<uint32_t>(toInteger(option.args[0])));
    if (e == nullptr) {
        report(*printer, option, kInvalidController, kScaleOptionLabel);
        return false;
    }
    if (option.argCount < 3) {
        report(*printer, option, kIncomplete, kScaleLabel);
        return false;
    }

    float coefficients[kScaleCoefficients] = {0.0f, 0.0f, 0.0f, 0.0f};
    const char* text = option.args[1];
    if (text[0] == '[') {
        std::sscanf(text, "[%f,%f,%f,%f]", &coefficients[kScaleA], &coefficients[kScaleB],
                    &coefficients[kScaleC], &coefficients[kScaleD]);
        if (!allFinite(coefficients, kScaleCoefficients)) {
            report(*printer, option, kInvalidArg, kScaleLabel);
            return false;
        }
        if (coefficients[kScaleA] == 0.0f && coefficients[kScaleB] == 0.0f &&
            coefficients[kScaleC] == 0.0f && coefficients[kScaleD] == 0.0f) {
            report(*printer, option, kIncomplete, kScaleLabel);
            return false;
        }
    } else {
        // A plain number is a pure factor, read as strtod reads it in the C locale ("0x2"
        // is 2); 0 written as a number is a valid factor.
        if (!readRealArgument(text, RealNotation::Strtod, &coefficients[kScaleC])) {
            report(*printer, option, kInvalidArg, kScaleLabel);
            return false;
        }
    }

    bool selected[kMaxValuators] = {};
    for (uint32_t i = 2; i < option.argCount; ++i) {
        if (compareNoCase(option.args[i], "all") == 0) {
            for (bool& s : selected) {
                s = true;
            }
            break;
        }
        const int32_t valuator = toInteger(option.args[i]);
        if (valuator < 1 || static_cast<uint32_t>(valuator) > e->valuatorCount ||
            static_cast<uint32_t>(valuator) > kMaxValuators) {
            report(*printer, option, kInvalidValuator, kScaleOptionLabel);
            return false;
        }
        selected[valuator - 1] = true;
    }

    for (uint32_t k = 0; k < kMaxValuators; ++k) {
        if (selected[k]) {
            for (uint32_t c = 0; c < kScaleCoefficients; ++c) {
                e->valuatorScale[k][c] = coefficients[c];
            }
        }
    }
    return true;
}

bool CConCommonH::applyEmulateTracker(ConfigOption& option) {
    if (option.argCount == 0) {
        report(*printer, option, kIncomplete, kEmulateLabel);
        return false;
    }
    const uint32_t id = static_cast<uint32_t>(toInteger(option.args[0]));
    ControllerEntry* e = entry(id);
    if (e == nullptr) {
        report(*printer, option, kInvalidController, kEmulateOptionLabel);
        return false;
    }
    if (option.argCount < 2) {
        report(*printer, option, kIncomplete, kEmulateLabel);
        return false;
    }

    // A pose without brackets stays at zero.
    TrackerEmulation::Pose pose = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const char* text = option.args[1];
    if (text[0] == '[') {
        std::sscanf(text, "[%f,%f,%f,%f,%f,%f]", &pose.x, &pose.y, &pose.z, &pose.azim, &pose.elev,
                    &pose.roll);
        const float values[] = {pose.x, pose.y, pose.z, pose.azim, pose.elev, pose.roll};
        if (!allFinite(values, sizeof values / sizeof values[0])) {
            report(*printer, option, kInvalidArg, kEmulateLabel);
            return false;
        }
    }

    if (option.argCount < 8) {
        report(*printer, option, kIncomplete, kEmulateLabel);
        return false;
    }
    if (option.argCount > 9) {
        report(*printer, option, kTooManyArgs, kEmulateLabel);
        return false;
    }

    uint32_t assign[TrackerEmulation::kAxisCount];
    for (uint32_t axis = 0; axis < TrackerEmulation::kAxisCount; ++axis) {
        // Negative numbers become huge unsigned values and so fail the range check.
        const uint32_t valuator = static_cast<uint32_t>(toInteger(option.args[2 + axis]));
        if (valuator != 0 && (valuator > e->valuatorCount || valuator > kMaxValuators)) {
            report(*printer, option, kInvalidValuator, kEmulateOptionLabel);
            return false;
        }
        assign[axis] = valuator;
    }

    uint32_t resetButton = 0;
    if (option.argCount == 9) {
        const int32_t button = toInteger(option.args[8]);
        if (button < 1 || static_cast<uint32_t>(button) > e->buttonCount ||
            static_cast<uint32_t>(button) > kMaxButtons) {
            report(*printer, option, kInvalidButton, kEmulateOptionLabel, ". Ignored.");
            return false;
        }
        resetButton = static_cast<uint32_t>(button);
    }

    return setTrackerEmulation(id, 0, pose, assign, resetButton);
}

bool CConCommonH::applyControllerOrder(ConfigOption& option) {
    const uint32_t n =
        option.argCount < outputControllerCount ? option.argCount : outputControllerCount;
    uint32_t named[kMaxConfigArgs];
    for (uint32_t k = 1; k <= n; ++k) {
        const int32_t id = toInteger(option.args[k - 1]);
        if (id < 1 || static_cast<uint32_t>(id) > controllerCount_) {
            report(*printer, option, kInvalidController, kOrderOptionLabel);
            return false;
        }
        named[k - 1] = static_cast<uint32_t>(id);
    }

    for (uint32_t row = 0; row < controllerCount_; ++row) {
        controllers_[row].outputId = 0;
    }
    // A controller named twice keeps its later position.
    for (uint32_t k = 1; k <= n; ++k) {
        controllers_[named[k - 1] - 1].outputId = k;
    }
    return true;
}
