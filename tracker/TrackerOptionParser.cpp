// CTraCommonH::updateLookUpTable: the tracker option lines of the host's table, one row
// each in the tracker's keyword table.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "frame/CConfigH.h"
#include "frame/OptionKeywords.h"
#include "frame/ParseHelpers.h"
#include "tracker/CTraCommonH.h"
#include "tracker/PoseTransform.h"
#include "tracker/StationPose.h"

namespace {

constexpr const char* kInvalidTrackerId = "Invalid tracker ID found for ";
constexpr const char* kInvalidUnit = "Invalid unit found for ";

// Reads count numeric arguments starting at first (0-based index into args), in decimal
// notation only; false at the first argument that is not a finite number.
bool readReals(const ConfigOption& option, uint32_t first, uint32_t count, float* values) {
    // Values before the failing argument have already been written, so callers read into local
    // arrays and touch the settings only after true. The argument count must be checked
    // beforehand, since nothing here looks at argCount.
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
        {"feet", 1.0f},       {"inches", 0.083333336f}, {"meters", kFeetPerMetre},
        {"m", kFeetPerMetre}, {"cm", 0.0328084f},
    };
    // The comparison ignores case, so "CM" and "cm" are the same unit. When no name matches,
    // factor keeps the value the caller gave it.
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
    // A factor of 1 makes feet the default unit. A fourth argument after first is the unit: with
    // first = 1, as the sensor options use it, "2 1 0 0 m" has argCount 5 and args[4] is the unit,
    // so the 1 becomes 3.28084 ft.
    float factor = 1.0f;
    if (option.argCount == first + 4 && !unitFactor(option.args[first + 3], &factor)) {
        *reason = badUnitReason;
        return false;
    }
    // A length that the unit carries beyond a float's range has no value in feet.
    for (int i = 0; i < 3; ++i) {
        // The product is formed in double so that it can go past FLT_MAX and still be compared. A
        // length of 3e38 m comes to about 9.8e38 ft, above the limit of about 3.4e38, and is
        // refused before the narrowing cast.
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
    // The cast turns a negative number into a very large one, -1 into 4294967295, so it is refused
    // by the same upper bound as a number that is too high.
    return settings.tracker(static_cast<uint32_t>(toInteger(text)));
}

// The keyword row lets only 3 or 4 arguments through, which is what makes reading args[0] to
// args[2] valid without a count check here.
LineOutcome transmitterOffset(CTraCommonH& settings, const ConfigOption& option) {
    float values[3];
    const char* reason = nullptr;
    if (!readLengths(option, 0, values, kInvalidString, &reason)) return lineFailed(reason);
    // A zero sum has always meant "no transmitter offset"; the earlier one stays.
    const double sum = static_cast<double>(values[0]) + values[1] + values[2];
    if (sum != 0.0) {
        settings.setTransmitterOffset(makeOffsetMatrix(values[0], values[1], values[2]));
    }
    return lineApplied();
}

// The row demands exactly four arguments, and all of them must parse before the setter runs, so a
// bad number leaves the earlier rotation alone.
LineOutcome transmitterRotation(CTraCommonH& settings, const ConfigOption& option) {
    float values[4];
    if (!readReals(option, 0, 4, values)) return lineFailed(kInvalidArg);
    settings.setTransmitterRotation(
        makeAxisAngleMatrix(values[0], values[1], values[2], values[3]));
    return lineApplied();
}

// Takes the rotation as nine matrix elements instead of an axis and angle, but ends in the same
// setter as transmitterRotation, so both forms write one setting.
LineOutcome transmitterRotationMatrix(CTraCommonH& settings, const ConfigOption& option) {
    float values[9];
    if (!readReals(option, 0, 9, values)) return lineFailed(kInvalidArg);
    settings.setTransmitterRotation(makeRotationMatrix(values));
    return lineApplied();
}

// Shared by the sensor options: the tracker number first, then the argument count.
LineOutcome sensorRow(CTraCommonH& settings, const ConfigOption& option, uint32_t minArgs,
                      uint32_t maxArgs, TrackerEntry** entry) {
    // The tracker number is read from args[0], so at least one argument must exist before the
    // lookup below.
    if (option.argCount < 1) return lineFailed(kIncompleteLine);
    *entry = trackerArgument(settings, option.args[0]);
    // The number is judged before the remaining count: a SensorOffset line holding only an unknown
    // tracker number reports the invalid ID, not an incomplete line.
    if (*entry == nullptr) return lineFailed(kInvalidTrackerId);
    if (option.argCount < minArgs) return lineFailed(kIncompleteLine);
    if (option.argCount > maxArgs) return lineFailed(kTooManyArgs);
    // Applied only means that the row may go on. Each sensor handler returns any other outcome
    // unchanged, and uses entry only after Applied.
    return lineApplied();
}

// Accepts 4 or 5 arguments: the tracker number, three lengths and an optional unit. The entry is
// changed only after all of them have been read.
LineOutcome sensorOffset(CTraCommonH& settings, const ConfigOption& option) {
    TrackerEntry* entry = nullptr;
    const LineOutcome row = sensorRow(settings, option, 4, 5, &entry);
    if (row.kind != LineOutcome::Applied) return row;
    float values[3];
    const char* reason = nullptr;
    if (!readLengths(option, 1, values, kInvalidUnit, &reason)) return lineFailed(reason);
    entry->sensorOffset = makeOffsetMatrix(values[0], values[1], values[2]);
    entry->sensorOffsetSet = true;
    // The transform is derived from both parts and has to be rebuilt whenever one changes. Using
    // the stored rotation here lets offset and rotation lines come in either order.
    entry->sensorTransform = makeTransform(entry->sensorRotation, entry->sensorOffset);
    return lineApplied();
}

// Works like sensorOffset, but the translation stays a plain vector outside sensorTransform.
// stationHostPose hands it to transformPose separately, so there is no matrix to rebuild.
LineOutcome sensorTranslation(CTraCommonH& settings, const ConfigOption& option) {
    TrackerEntry* entry = nullptr;
    const LineOutcome row = sensorRow(settings, option, 4, 5, &entry);
    if (row.kind != LineOutcome::Applied) return row;
    float values[3];
    const char* reason = nullptr;
    if (!readLengths(option, 1, values, kInvalidUnit, &reason)) return lineFailed(reason);
    for (int i = 0; i < 3; ++i) {
        entry->sensorTranslation[i] = values[i];
    }
    entry->sensorTranslationSet = true;
    return lineApplied();
}

// The count of 5 is the tracker number plus the four values of the axis-angle form.
LineOutcome sensorRotation(CTraCommonH& settings, const ConfigOption& option) {
    TrackerEntry* entry = nullptr;
    const LineOutcome row = sensorRow(settings, option, 5, 5, &entry);
    if (row.kind != LineOutcome::Applied) return row;
    float values[4];
    if (!readReals(option, 1, 4, values)) return lineFailed(kInvalidArg);
    entry->sensorRotation = makeAxisAngleMatrix(values[0], values[1], values[2], values[3]);
    entry->sensorRotationSet = true;
    // Without this rebuild the entry would keep a transform made from the old rotation, and
    // stationHostPose reads only the transform, not its parts.
    entry->sensorTransform = makeTransform(entry->sensorRotation, entry->sensorOffset);
    return lineApplied();
}

// The count of 10 is the tracker number plus nine elements. It writes the same field as
// sensorRotation, so for one tracker the later of the two lines replaces the earlier.
LineOutcome sensorRotationMatrix(CTraCommonH& settings, const ConfigOption& option) {
    TrackerEntry* entry = nullptr;
    const LineOutcome row = sensorRow(settings, option, 10, 10, &entry);
    if (row.kind != LineOutcome::Applied) return row;
    float values[9];
    if (!readReals(option, 1, 9, values)) return lineFailed(kInvalidArg);
    entry->sensorRotation = makeRotationMatrix(values);
    entry->sensorRotationSet = true;
    entry->sensorTransform = makeTransform(entry->sensorRotation, entry->sensorOffset);
    return lineApplied();
}

LineOutcome calibration(CTraCommonH& settings, const ConfigOption& option) {
    const char* name = option.args[0];
    // A name that does not fit the field is refused before anything is copied or loaded.
    if (std::strlen(name) >= CTraCommonH::kCalibNameSize) return lineFailed(kInvalidArg);
    // The name is taken before the argument count is judged, so a line with too many
    // arguments still leaves its name behind; hosts have always seen it that way.
    std::memcpy(settings.calibLibraryName, name, std::strlen(name) + 1);
    if (!settings.useCalibration(option.args + 1, option.argCount - 1)) {
        return lineFailed(kTooManyArgs);
    }
    return lineApplied();
}

LineOutcome order(CTraCommonH& settings, const ConfigOption& option) {
    // A report of its own, without the row's label.
    if (settings.inputConnector) {
        return lineFailed("Can not change the order on input connector at line ", "");
    }
    // Arguments beyond the number of output trackers are dropped without an error, and are not
    // even checked for a valid tracker number.
    const uint32_t count = option.argCount < settings.outputTrackerCount
                               ? option.argCount
                               : settings.outputTrackerCount;
    // All numbers are checked before any row changes, so a bad one leaves the earlier order whole.
    for (uint32_t k = 0; k < count; ++k) {
        if (trackerArgument(settings, option.args[k]) == nullptr) {
            return lineFailed(kInvalidTrackerId);
        }
    }
    // Every row is cleared first, so a tracker that the line does not name ends with 0 and is not
    // output.
    for (uint32_t i = 1; i <= settings.trackerCount; ++i) {
        settings.tracker(i)->outputId = 0;
    }
    // The position on the line becomes the output number: "3 1" sends tracker 3 to output 1 and
    // tracker 1 to output 2. If a tracker is named twice, its last position stands.
    for (uint32_t k = 0; k < count; ++k) {
        trackerArgument(settings, option.args[k])->outputId = k + 1;
    }
    return lineApplied();
}

// Without an input connector the line is passed over before its arguments are looked at, so even a
// malformed one gives no error from here.
LineOutcome caveCoordinates(CTraCommonH& settings, const ConfigOption& option) {
    if (!settings.inputConnector) return lineLeftAlone();
    if (option.argCount < 1) return lineFailed(kIncompleteLine);
    if (option.argCount > 1) return lineFailed(kTooManyArgs);
    if (!readSwitch(option.args[0], &settings.caveCoordinates)) return lineFailed(kInvalidString);
    return lineApplied();
}

// Rows whose handler checks a tracker number or the connector first check their counts
// themselves.
const OptionKeyword<CTraCommonH> kKeywords[] = {
    {{"transmitteroffset"}, {3, 4, "."}, "TransmitterOffset at line ", transmitterOffset},
    {{"transmitterrotation"},
     exactArgCount(4),
     "TransmitterRotation at line ",
     transmitterRotation},
    {{"transmitterrotationmatrix"},
     exactArgCount(9),
     "TransmitterRotationMatrix at line ",
     transmitterRotationMatrix},
    {{"sensoroffset"}, kAnyArgCount, "SensorOffset at line ", sensorOffset},
    {{"sensortranslation"}, kAnyArgCount, "SensorTranslation at line ", sensorTranslation},
    {{"sensorrotation"}, kAnyArgCount, "SensorRotation at line ", sensorRotation},
    {{"sensorrotationmatrix"}, kAnyArgCount, "SensorRotationMatrix at line ", sensorRotationMatrix},
    {{"calibration", "calib"}, {1, kMaxConfigArgs, "."}, "Calibration at line ", calibration},
    {{"trackerorder", "unitorder", "order"}, kAnyArgCount, "Order at line ", order},
    {{"cavecoord", "cavecoordinates"}, kAnyArgCount, "CAVECoord at line ", caveCoordinates},
};

}  // namespace

bool CTraCommonH::updateLookUpTable(CConfigH* config) {
    // The table has to exist before any line is applied, because the sensor and order handlers
    // write straight into its rows.
    if (trackers == nullptr) {
        printer->error("CTraCommonH: lookup is Null.");
        return false;
    }
    if (config == nullptr) {
        printer->error("CTraCommonH: config is empty.");
        return false;
    }
    // kKeywords is typed for CTraCommonH, so *this is the settings object that the handlers
    // change. They change it line by line, and nothing here takes back earlier lines when a later
    // one fails.
    return applyOptionLines(*config, kKeywords, *this, *printer, "");
}
