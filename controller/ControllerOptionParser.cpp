// CConCommonH::updateLookUpTable: applies the controller options of the host's option
// table. Every check of a line comes before any change, so a reported line leaves the
// look-up table exactly as it was.
#include <cstdio>

#include "controller/CConCommonH.h"
#include "frame/CConfigH.h"
#include "frame/CMessageH.h"
#include "frame/OptionKeywords.h"
#include "frame/ParseHelpers.h"

namespace {

const char* const kInvalidController = "Invalid controller ID found for ";
const char* const kInvalidValuator = "Invalid valuator ID found for ";
const char* const kInvalidButton = "Invalid button ID found for ";
const char* const kSameId = "Same ID found more than once in ";
const char* const kInvalidId = "Invalid ID found in ";

// Report labels; a handler names one only where it is not its row's own label.
const char* const kOrderLabel = "Order at line ";
const char* const kOrderOptionLabel = "Order option at line ";
const char* const kScaleLabel = "ValuatorScale at line ";
const char* const kScaleOptionLabel = "ValuatorScale option at line ";
const char* const kEmulateLabel = "EmulateTracker at line ";
const char* const kEmulateOptionLabel = "EmulateTracker option at line ";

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

    using Row = OptionKeyword<CConCommonH>;
    // Each handler checks its own counts, after the controller number where it has one.
    static const Row kKeywords[] = {
        {{"valuatororder"},
         kAnyArgCount,
         kOrderLabel,
         [](CConCommonH& c, const ConfigOption& o) { return c.applyOrder(o, true); }},
        {{"buttonorder"},
         kAnyArgCount,
         kOrderLabel,
         [](CConCommonH& c, const ConfigOption& o) { return c.applyOrder(o, false); }},
        {{"valuatorscale"},
         kAnyArgCount,
         kScaleLabel,
         [](CConCommonH& c, const ConfigOption& o) { return c.applyValuatorScale(o); }},
        {{"emulatetracker"},
         kAnyArgCount,
         kEmulateLabel,
         [](CConCommonH& c, const ConfigOption& o) { return c.applyEmulateTracker(o); }},
        // An input connector has a fixed unit order: such lines are left to others.
        {{"controllerorder", "unitorder", "order"},
         kAnyArgCount,
         kOrderOptionLabel,
         [](CConCommonH& c, const ConfigOption& o) {
             return c.inputConnector ? lineLeftAlone() : c.applyControllerOrder(o);
         }},
    };
    return applyOptionLines(*config, kKeywords, *this, *printer, "");
}

LineOutcome CConCommonH::applyOrder(const ConfigOption& option, bool valuators) {
    if (option.argCount == 0) {
        return lineFailed(kIncompleteLine);
    }
    ControllerEntry* e = entry(static_cast<uint32_t>(toInteger(option.args[0])));
    if (e == nullptr) {
        return lineFailed(kInvalidController, kOrderOptionLabel);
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
        if (isWordForZero(text, value)) {
            return lineFailed(kInvalidArg);
        }
        if (value != 0) {
            // There are only orderSize output positions; a real one named beyond the
            // last of them could not be delivered.
            if (k > orderSize) {
                return lineFailed(kTooManyArgs);
            }
            for (uint32_t j = 1; j < k; ++j) {
                if (values[j - 1] == value) {
                    return lineFailed(kSameId, kOrderOptionLabel);
                }
            }
            if (value > largest) {
                largest = value;
            }
        }
        values[k - 1] = value;
    }
    if (largest > largestAllowed) {
        return lineFailed(kInvalidId, kOrderOptionLabel);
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
    return lineApplied();
}

LineOutcome CConCommonH::applyValuatorScale(const ConfigOption& option) {
    if (option.argCount == 0) {
        return lineFailed(kIncompleteLine);
    }
    ControllerEntry* e = entry(static_cast<uint32_t>(toInteger(option.args[0])));
    if (e == nullptr) {
        return lineFailed(kInvalidController, kScaleOptionLabel);
    }
    if (option.argCount < 3) {
        return lineFailed(kIncompleteLine);
    }

    float coefficients[kScaleCoefficients] = {0.0f, 0.0f, 0.0f, 0.0f};
    const char* text = option.args[1];
    if (text[0] == '[') {
        std::sscanf(text, "[%f,%f,%f,%f]", &coefficients[kScaleA], &coefficients[kScaleB],
                    &coefficients[kScaleC], &coefficients[kScaleD]);
        if (!allFinite(coefficients, kScaleCoefficients)) {
            return lineFailed(kInvalidArg);
        }
        if (coefficients[kScaleA] == 0.0f && coefficients[kScaleB] == 0.0f &&
            coefficients[kScaleC] == 0.0f && coefficients[kScaleD] == 0.0f) {
            return lineFailed(kIncompleteLine);
        }
    } else {
        // A plain number is a pure factor, read as strtod reads it in the C locale ("0x2"
        // is 2); 0 written as a number is a valid factor.
        if (!readRealArgument(text, RealNotation::Strtod, &coefficients[kScaleC])) {
            return lineFailed(kInvalidArg);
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
            return lineFailed(kInvalidValuator, kScaleOptionLabel);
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
    return lineApplied();
}

LineOutcome CConCommonH::applyEmulateTracker(const ConfigOption& option) {
    if (option.argCount == 0) {
        return lineFailed(kIncompleteLine);
    }
    const uint32_t id = static_cast<uint32_t>(toInteger(option.args[0]));
    ControllerEntry* e = entry(id);
    if (e == nullptr) {
        return lineFailed(kInvalidController, kEmulateOptionLabel);
    }
    if (option.argCount < 2) {
        return lineFailed(kIncompleteLine);
    }

    // A pose without brackets stays at zero.
    TrackerEmulation::Pose pose = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const char* text = option.args[1];
    if (text[0] == '[') {
        std::sscanf(text, "[%f,%f,%f,%f,%f,%f]", &pose.x, &pose.y, &pose.z, &pose.azim, &pose.elev,
                    &pose.roll);
        const float values[] = {pose.x, pose.y, pose.z, pose.azim, pose.elev, pose.roll};
        if (!allFinite(values, sizeof values / sizeof values[0])) {
            return lineFailed(kInvalidArg);
        }
    }

    if (option.argCount < 8) {
        return lineFailed(kIncompleteLine);
    }
    if (option.argCount > 9) {
        return lineFailed(kTooManyArgs);
    }

    uint32_t assign[TrackerEmulation::kAxisCount];
    for (uint32_t axis = 0; axis < TrackerEmulation::kAxisCount; ++axis) {
        // Negative numbers become huge unsigned values and so fail the range check.
        const uint32_t valuator = static_cast<uint32_t>(toInteger(option.args[2 + axis]));
        if (valuator != 0 && (valuator > e->valuatorCount || valuator > kMaxValuators)) {
            return lineFailed(kInvalidValuator, kEmulateOptionLabel);
        }
        assign[axis] = valuator;
    }

    uint32_t resetButton = 0;
    if (option.argCount == 9) {
        const int32_t button = toInteger(option.args[8]);
        if (button < 1 || static_cast<uint32_t>(button) > e->buttonCount ||
            static_cast<uint32_t>(button) > kMaxButtons) {
            return lineFailed(kInvalidButton, kEmulateOptionLabel, ". Ignored.");
        }
        resetButton = static_cast<uint32_t>(button);
    }

    // The row exists, so the emulation is always set; a refusal would have no report.
    return setTrackerEmulation(id, 0, pose, assign, resetButton) ? lineApplied()
                                                                 : lineFailed(nullptr);
}

LineOutcome CConCommonH::applyControllerOrder(const ConfigOption& option) {
    const uint32_t n =
        option.argCount < outputControllerCount ? option.argCount : outputControllerCount;
    uint32_t named[kMaxConfigArgs];
    for (uint32_t k = 1; k <= n; ++k) {
        const int32_t id = toInteger(option.args[k - 1]);
        if (id < 1 || static_cast<uint32_t>(id) > controllerCount_) {
            return lineFailed(kInvalidController);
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
    return lineApplied();
}
