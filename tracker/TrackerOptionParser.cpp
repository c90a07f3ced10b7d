// CTraCommonH::updateLookUpTable: the tracker option lines of the host's table.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iostream>

#include "frame/CConfigH.h"
#include "frame/ParseHelpers.h"
#include "tracker/CTraCommonH.h"
#include "frame/HeapString.h"
#include "tracker/PoseTransform.h"

namespace {

constexpr const char* kIncomplete = "Incomplete option line found for ";
constexpr const char* kTooMany = "Too many args found for ";
constexpr const char* kInvalidArg = "Invalid arg found for ";
constexpr const char* kInvalidTrackerId = "Invalid tracker ID found for ";
constexpr const char* kInvalidUnit = "Invalid unit found for ";
constexpr const char* kInvalidString = "Invalid string found for ";

// What became of one line. A failure carries its reason; the refused order has a text of
// its own and no label.
struct LineOutcome {
    enum Kind { Applied, Failed, OrderRefused, LeftAlone } kind;
    const char* reason;
};

constexpr LineOutcome kApplied = {LineOutcome::Applied, nullptr};

LineOutcome failure(const char* reason) { return {LineOutcome::Failed, reason}; }

// Reads count numeric arguments starting at first (0-based index into args), in decimal
// notation only; false at the first argument that is not a finite number.
bool readReals(const ConfigOption& option, uint32_t first, uint32_t count, float* values) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!readRealArgument(option.args[first + i], RealNotation::Decimal, &values[i])) {
            return false;
        }
    }
    return true;
}

// Length units to feet; false for an unknown name.
bool unitFactor(const char* name, float* factor) {
    struct Unit {
        const char* name;
        float factor;
    };
    static const Unit units[] = {
        {"feet", 1.0f},  {"inches", 0.083333336f}, {"meters", 3.28084f},
        {"m", 3.28084f}, {"cm", 0.0328084f},
    };
    for (const Unit& unit : units) {
        if (compareNoCase(name, unit.name) == 0) {
            *factor = unit.factor;
            return true;
        }
    }
    return false;
}

// Three lengths from args[first], optionally followed by a unit, scaled to feet.
bool readLengths(const ConfigOption& option, uint32_t first, float values[3],
                 const char* badUnitReason, const char** reason) {
    if (!readReals(option, first, 3, values)) {
        *reason = kInvalidArg;
        return false;
    }
    float factor = 1.0f;
    if (option.argCount == first + 4 && !unitFactor(option.args[first + 3], &factor)) {
        *reason = badUnitReason;
        return false;
    }
    // A length that the unit carries beyond a float's range has no value in feet.
    for (int i = 0; i < 3; ++i) {
        const double feet = static_cast<double>(values[i]) * factor;
        if (std::fabs(feet) > static_cast<double>(FLT_MAX)) {
            *reason = kInvalidArg;
            return false;
        }
        values[i] = static_cast<float>(feet);
    }
    return true;
}

// The tracker number rule: base-0 integer, 1 to trackerCount.
TrackerEntry* trackerArgument(CTraCommonH& settings, const char* text) {
    return settings.tracker(static_cast<uint32_t>(toInteger(text)));
}

LineOutcome transmitterOffset(CTraCommonH& settings, const ConfigOption& option) {
    if (option.argCount < 3) return failure(kIncomplete);
    if (option.argCount > 4) return failure(kTooMany);
    float values[3];
    const char* reason = nullptr;
    if (!readLengths(option, 0, values, kInvalidString, &reason)) return failure(reason);
    // A zero sum has always meant "no transmitter offset"; the earlier one stays.
    const double sum = static_cast<double>(values[0]) + values[1] + values[2];
    if (sum != 0.0) {
        settings.setTransmitterOffset(makeOffsetMatrix(values[0], values[1], values[2]));
    }
    return kApplied;
}

LineOutcome transmitterRotation(CTraCommonH& settings, const ConfigOption& option) {
    if (option.argCount < 4) return failure(kIncomplete);
    if (option.argCount > 4) return failure(kTooMany);
    float values[4];
    if (!readReals(option, 0, 4, values)) return failure(kInvalidArg);
    settings.setTransmitterRotation(
        makeAxisAngleMatrix(values[0], values[1], values[2], values[3]));
    return kApplied;
}

LineOutcome transmitterRotationMatrix(CTraCommonH& settings, const ConfigOption& option) {
    if (option.argCount < 9) return failure(kIncomplete);
    if (option.argCount > 9) return failure(kTooMany);
    float values[9];
    if (!readReals(option, 0, 9, values)) return failure(kInvalidArg);
    settings.setTransmitterRotation(makeRotationMatrix(values));
    return kApplied;
}

// Shared by the sensor options: the tracker number first, then the argument count.
LineOutcome sensorRow(CTraCommonH& settings, const ConfigOption& option, uint32_t minArgs,
                      uint32_t maxArgs, TrackerEntry** entry) {
    if (option.argCount < 1) return failure(kIncomplete);
    *entry = trackerArgument(settings, option.args[0]);
    if (*entry == nullptr) return failure(kInvalidTrackerId);
    if (option.argCount < minArgs) return failure(kIncomplete);
    if (option.argCount > maxArgs) return failure(kTooMany);
    return kApplied;
}

LineOutcome sensorOffset(CTraCommonH& settings, const ConfigOption& option) {
    TrackerEntry* entry = nullptr;
    const LineOutcome row = sensorRow(settings, option, 4, 5, &entry);
    if (row.kind != LineOutcome::Applied) return row;
    float values[3];
    const char* reason = nullptr;
    if (!readLengths(option, 1, values, kInvalidUnit, &reason)) return failure(reason);
    entry->sensorOffset = makeOffsetMatrix(values[0], values[1], values[2]);
    entry->sensorOffsetSet = true;
    entry->sensorTransform = makeTransform(entry->sensorRotation, entry->sensorOffset);
    return kApplied;
}

LineOutcome sensorTranslation(CTraCommonH& settings, const ConfigOption& option) {
    TrackerEntry* entry = nullptr;
    const LineOutcome row = sensorRow(settings, option, 4, 5, &entry);
    if (row.kind != LineOutcome::Applied) return row;
    float values[3];
    const char* reason = nullptr;
    if (!readLengths(option, 1, values, kInvalidUnit, &reason)) return failure(reason);
    for (int i = 0; i < 3; ++i) {
        entry->sensorTranslation[i] = values[i];
    }
    entry->sensorTranslationSet = true;
    return kApplied;
}

LineOutcome sensorRotation(CTraCommonH& settings, const ConfigOption& option) {
    TrackerEntry* entry = nullptr;
    const LineOutcome row = sensorRow(settings, option, 5, 5, &entry);
    if (row.kind != LineOutcome::Applied) return row;
    float values[4];
    if (!readReals(option, 1, 4, values)) return failure(kInvalidArg);
    entry->sensorRotation = makeAxisAngleMatrix(values[0], values[1], values[2], values[3]);
    entry->sensorRotationSet = true;
    entry->sensorTransform = makeTransform(entry->sensorRotation, entry->sensorOffset);
    return kApplied;
}

LineOutcome sensorRotationMatrix(CTraCommonH& settings, const ConfigOption& option) {
    TrackerEntry* entry = nullptr;
    const LineOutcome row = sensorRow(settings, option, 10, 10, &entry);
    if (row.kind != LineOutcome::Applied) return row;
    float values[9];
    if (!readReals(option, 1, 9, values)) return failure(kInvalidArg);
    entry->sensorRotation = makeRotationMatrix(values);
    entry->sensorRotationSet = true;
    entry->sensorTransform = makeTransform(entry->sensorRotation, entry->sensorOffset);
    return kApplied;
}

LineOutcome calibration(CTraCommonH& settings, const ConfigOption& option) {
    if (option.argCount < 1) return failure(kIncomplete);
    const char* name = option.args[0];
    // A name that does not fit the field is refused before anything is copied or loaded.
    if (std::strlen(name) >= CTraCommonH::kCalibNameSize) return failure(kInvalidArg);
    // The name is taken before the argument count is judged, so a line with too many
    // arguments still leaves its name behind; hosts have always seen it that way.
    std::memcpy(settings.calibLibraryName, name, std::strlen(name) + 1);
    const uint32_t argCount = option.argCount - 1;
    if (argCount > CTraCommonH::kMaxCalibArgs) return failure(kTooMany);

    if (settings.calib != nullptr) {
        delete settings.calib;  // unloads the earlier library
        settings.calib = nullptr;
        for (uint32_t i = 0; i < settings.calibArgCount; ++i) {
            freeString(settings.calibArgs[i]);
            settings.calibArgs[i] = nullptr;
        }
    }
    settings.calibArgCount = argCount;
    settings.calib = new CCalibH(settings.calibLibraryName, settings.printer);
    for (uint32_t i = 0; i < argCount; ++i) {
        settings.calibArgs[i] = duplicateString(option.args[1 + i]);
    }
    return kApplied;
}

LineOutcome order(CTraCommonH& settings, const ConfigOption& option) {
    if (settings.inputConnector) return {LineOutcome::OrderRefused, nullptr};
    const uint32_t count = option.argCount < settings.outputTrackerCount
                               ? option.argCount
                               : settings.outputTrackerCount;
    for (uint32_t k = 0; k < count; ++k) {
        if (trackerArgument(settings, option.args[k]) == nullptr) {
            return failure(kInvalidTrackerId);
        }
    }
    for (uint32_t i = 1; i <= settings.trackerCount; ++i) {
        settings.tracker(i)->outputId = 0;
    }
    for (uint32_t k = 0; k < count; ++k) {
        trackerArgument(settings, option.args[k])->outputId = k + 1;
    }
    return kApplied;
}

LineOutcome caveCoordinates(CTraCommonH& settings, const ConfigOption& option) {
    if (!settings.inputConnector) return {LineOutcome::LeftAlone, nullptr};
    if (option.argCount < 1) return failure(kIncomplete);
    if (option.argCount > 1) return failure(kTooMany);
    const char* word = option.args[0];
    if (compareNoCase(word, "yes") == 0 || compareNoCase(word, "on") == 0) {
        settings.caveCoordinates = true;
    } else if (compareNoCase(word, "no") == 0 || compareNoCase(word, "off") == 0) {
        settings.caveCoordinates = false;
    } else {
        return failure(kInvalidString);
    }
    return kApplied;
}

struct Keyword {
    const char* name;
    const char* label;
    LineOutcome (*apply)(CTraCommonH&, const ConfigOption&);
};

const Keyword kKeywords[] = {
    {"transmitteroffset", "TransmitterOffset at line ", transmitterOffset},
    {"transmitterrotation", "TransmitterRotation at line ", transmitterRotation},
    {"transmitterrotationmatrix", "TransmitterRotationMatrix at line ", transmitterRotationMatrix},
    {"sensoroffset", "SensorOffset at line ", sensorOffset},
    {"sensortranslation", "SensorTranslation at line ", sensorTranslation},
    {"sensorrotation", "SensorRotation at line ", sensorRotation},
    {"sensorrotationmatrix", "SensorRotationMatrix at line ", sensorRotationMatrix},
    {"calibration", "Calibration at line ", calibration},
    {"calib", "Calibration at line ", calibration},
    {"trackerorder", "Order at line ", order},
    {"unitorder", "Order at line ", order},
    {"order", "Order at line ", order},
    {"cavecoord", "CAVECoord at line ", caveCoordinates},
    {"cavecoordinates", "CAVECoord at line ", caveCoordinates},
};

const Keyword* findKeyword(const char* name) {
    for (const Keyword& keyword : kKeywords) {
        if (compareNoCase(name, keyword.name) == 0) {
            return &keyword;
        }
    }
    return nullptr;
}

}  // namespace

bool CTraCommonH::updateLookUpTable(CConfigH* config) {
    if (trackers == nullptr) {
        printer->error("CTraCommonH: lookup is Null.");
        return false;
    }
    if (config == nullptr) {
        printer->error("CTraCommonH: config is empty.");
        return false;
    }
    bool allApplied = true;
    for (uint32_t i = 0; i < config->optionCount; ++i) {
        ConfigOption& option = config->options[i];
        const Keyword* keyword = findKeyword(option.name);
        if (keyword == nullptr) {
            continue;  // another component's line
        }
        const LineOutcome outcome = keyword->apply(*this, option);
        switch (outcome.kind) {
        case LineOutcome::Applied:
            option.consumed = 1;
            break;
        case LineOutcome::LeftAlone:
            break;
        case LineOutcome::OrderRefused:
            allApplied = false;
            printer->errorLine("", "Can not change the order on input connector at line ",
                               option.lineNumber, ".");
            break;
        case LineOutcome::Failed:
            allApplied = false;
            printer->errorLine("", outcome.reason, keyword->label, option.lineNumber, ".");
            break;
        }
    }
    return allApplied;
}
