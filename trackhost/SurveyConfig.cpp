/*
 * Copies the user's configuration into a new HostConfig line by line, leaving out the lines that
 * would disturb the survey and listing them with their reasons. The input table is not changed,
 * and a line ends up in exactly one of the two results.
 */
#include "trackhost/SurveyConfig.h"

#include <cstdlib>

#include "frame/ParseHelpers.h"

namespace {

struct SetAsideRule {
    const char* keyword;
    const char* reason;
};

const SetAsideRule kSetAside[] = {
    {"transmitteroffset", "the survey measures positions before the transmitter frame"},
    {"transmitterrotation", "the survey measures positions before the transmitter frame"},
    {"transmitterrotationmatrix", "the survey measures positions before the transmitter frame"},
    {"calibration", "the survey fits its correction to positions no calibration has changed"},
    {"calib", "the survey fits its correction to positions no calibration has changed"},
    {"sensortranslation",
     "it is added in the room's frame after the transmitter frame, so the fit would take it in"},
};

// The reason a line is set aside for the survey of station; null when it stays.
const char* setAsideReason(const ConfigOption& option, uint32_t station) {
    for (const SetAsideRule& rule : kSetAside) {
        // Keywords are compared without regard to case, and the first rule that matches gives the
        // reason.
        if (compareNoCase(option.name, rule.keyword) == 0) return rule.reason;
    }
    // A position line goes out only for the surveyed station. Base 0 also reads hexadecimal and
    // octal numbers, so "0x2" is station 2 and "010" is station 8.
    if (compareNoCase(option.name, "position") == 0 && option.argCount >= 1 &&
        std::strtoul(option.args[0], nullptr, 0) == station) {
        return "it replaces the surveyed station's measured position";
    }
    return nullptr;
}

}  // namespace

SurveyConfig surveyConfig(const CConfigH& table, uint32_t station) {
    SurveyConfig result;
    result.config = std::make_unique<HostConfig>();
    result.config->setDeviceName(table.deviceName);
    for (uint32_t i = 0; i < table.optionCount; ++i) {
        const ConfigOption& option = table.options[i];
        if (const char* reason = setAsideReason(option, station)) {
            result.setAside.push_back({option.lineNumber, option.name, reason});
            continue;
        }
        // The arguments are copied into strings for addOption, under the line number they had.
        std::vector<std::string> args(option.args, option.args + option.argCount);
        result.config->addOption(option.lineNumber, option.name, args);
    }
    return result;
}
