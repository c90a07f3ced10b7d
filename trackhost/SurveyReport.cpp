/*
 * Builds the survey's JSON by hand, as a full report and as an event for the view, and writes a
 * text to disk as a whole file. Small functions give the text of one number, vector, take or
 * point, and list strings them together into arrays. Names, paths and messages pass through
 * jsonString, which a new text field must do as well. Nothing is kept between calls.
 */
#include "trackhost/SurveyReport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "trackhost/view/JsonString.h"

namespace {

// Nine significant digits, without trailing zeros: 0.5 stays "0.5" and 1234567890 becomes
// "1.23456789e+09", which is still a JSON number.
std::string number(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

std::string vector3(const Eigen::Vector3d& v) {
    return "[" + number(v.x()) + "," + number(v.y()) + "," + number(v.z()) + "]";
}

// format must return a std::string, since the comma before it is a plain literal. An empty list
// gives [].
template <typename T, typename Format>
std::string list(const std::vector<T>& items, Format format) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? "," : "") + format(items[i]);
    return out + "]";
}

const char* statusName(SurveyPointState::Status status) {
    switch (status) {
    case SurveyPointState::Status::taken:
        return "taken";
    case SurveyPointState::Status::skipped:
        return "skipped";
    case SurveyPointState::Status::pending:
        break;
    }
    // Reached by a pending point, and by a value outside the enum.
    return "not taken";
}

std::string takeJson(const SurveyTake& take) {
    return "{\"accepted\":" + std::string(take.accepted ? "true" : "false") +
           ",\"mean\":" + vector3(take.mean) + ",\"jitter\":" + number(take.jitterFeet) +
           ",\"moved\":" + number(take.movedFeet) + ",\"samples\":" + list(take.samples, vector3) +
           "}";
}

std::string pointJson(const SurveyPointState& state) {
    return "{\"name\":" + jsonString(state.point.name) +
           ",\"line\":" + std::to_string(state.point.lineNumber) +
           ",\"surveyed\":" + vector3(state.point.hostFeet) +
           ",\"status\":" + jsonString(statusName(state.status)) +
           ",\"takes\":" + list(state.takes, takeJson) + "}";
}

std::string figuresJson(const NamedFigures& named) {
    const survey::ErrorFigures& f = named.figures;
    std::string out = "{\"name\":" + jsonString(named.name) + ",\"rms\":" + number(f.rmsFeet) +
                      ",\"max\":" + number(f.maxFeet);
    // The leave-one-out keys are absent when the figures are not known, so a reader tests for the
    // key and does not take a missing figure as zero.
    if (f.leaveOneOutKnown) out += ",\"leaveOneOutRms\":" + number(f.leaveOneOutRmsFeet);
    out += ",\"errors\":" + list(f.errorFeet, vector3);
    if (f.leaveOneOutKnown) {
        out += ",\"leaveOneOutLengths\":" +
               list(f.leaveOneOutLengthFeet, [](double v) { return number(v); });
    }
    return out + "}";
}

}  // namespace

// The alignment and correction objects appear when there is something to tell; the other keys are
// present in any report, with an empty list where nothing was found.
std::string surveyReportJson(const SurveySettings& settings, const SurveySession& session,
                             const std::vector<SetAsideLine>& setAside,
                             const SurveyOutcome& outcome) {
    std::ostringstream out;
    out << "{\"report\":\"trackhost survey\",\"version\":1,\"unit\":\"feet\""
        << ",\"pointsFile\":" << jsonString(settings.pointsPath)
        << ",\"station\":" << settings.station
        << ",\"samplesPerTake\":" << session.limits().samplesPerTake
        << ",\"stillBound\":" << number(session.limits().stillBoundFeet)
        << ",\"ending\":" << jsonString(outcome.ending) << ",\"setAside\":"
        << list(setAside,
                [](const SetAsideLine& line) {
                    return "{\"line\":" + std::to_string(line.lineNumber) +
                           ",\"keyword\":" + jsonString(line.keyword) +
                           ",\"reason\":" + jsonString(line.reason) + "}";
                })
        << ",\"points\":" << list(session.states(), pointJson);
    if (outcome.fitted) {
        const survey::RigidFit& fit = outcome.alignment;
        out << ",\"alignment\":{";
        // Said only of the joint frame, so that a rigid survey's report stays as it was.
        if (outcome.frame == SurveyFrame::joint) out << "\"frame\":\"joint\",";
        out << "\"rotation\":[";
        for (int r = 0; r < 3; ++r) {
            // The matrix is written row by row. A row of an Eigen matrix lies flat, so it is
            // transposed into the column vector that vector3 takes.
            out << (r > 0 ? "," : "") << vector3(fit.rotation.row(r).transpose());
        }
        out << "],\"offset\":" << vector3(fit.offsetFeet) << ",\"scale\":" << number(fit.scale)
            << ",\"warnings\":" << list(fit.warnings, jsonString) << "}";
    }
    out << ",\"optionLines\":" << list(outcome.optionLines, jsonString);
    // An empty correction name means that no correction was fitted, and then its file is not named
    // either.
    if (!outcome.correction.empty()) {
        out << ",\"correction\":{\"fit\":" << jsonString(outcome.correction)
            << ",\"file\":" << jsonString(outcome.correctionPath) << "}";
    }
    out << ",\"figures\":" << list(outcome.figures, figuresJson)
        << ",\"problems\":" << list(outcome.problems, jsonString) << "}\n";
    return out.str();
}

std::string surveyViewEvent(const SurveySession& session, const SurveyDrawing& drawing) {
    std::string out = "{\"kind\":\"survey\",\"arrowScale\":20,\"points\":[";
    // Counts the taken points met so far. The drawing's lists are indexed by this count and not by
    // i: with points taken, skipped and taken, the third point uses entry 1.
    std::size_t taken = 0;
    const std::vector<SurveyPointState>& states = session.states();
    for (std::size_t i = 0; i < states.size(); ++i) {
        const SurveyPointState& state = states[i];
        out += (i > 0 ? ",{" : "{") + std::string("\"name\":") + jsonString(state.point.name) +
               ",\"surveyed\":" + vector3(state.point.hostFeet);
        // measurement() is asked of taken points alone; the others go out with their name and
        // surveyed position.
        if (state.status == SurveyPointState::Status::taken) {
            out += ",\"measured\":" + vector3(state.measurement().mean);
            // The drawing may hold fewer positions than there are taken points, or none; the key
            // is then left out.
            if (taken < drawing.alignedFeet.size()) {
                out += ",\"aligned\":" + vector3(drawing.alignedFeet[taken]);
            }
            if (taken < drawing.correctedFeet.size()) {
                out += ",\"corrected\":" + vector3(drawing.correctedFeet[taken]);
            }
            ++taken;
        }
        out += "}";
    }
    // The event has no line end, unlike the report.
    return out + "]}";
}

// The text goes to a second file beside the target, which takes the target's name once it is
// complete. A write that fails part way therefore leaves an earlier file at path as it was.
bool writeWholeFile(const std::string& path, const std::string& text, std::string& problem) {
    const std::string scratch = path + ".partial";
    {
        // Binary mode keeps the line ends as they are in the text on every platform.
        std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
        file << text;
        // Closing comes before the test because it flushes the last bytes, and a full disk may
        // show only then.
        file.close();
        if (!file) {
            // An error while removing the scratch file is dropped, so that problem tells of the
            // write that failed.
            std::error_code ignored;
            std::filesystem::remove(scratch, ignored);
            problem = "\"" + path + "\" cannot be written";
            return false;
        }
    }
    std::error_code code;
    // An existing file at path is replaced. The overload with an error code reports a failure
    // instead of throwing, so the scratch file can still be removed below.
    std::filesystem::rename(scratch, path, code);
    if (code) {
        std::error_code ignored;
        std::filesystem::remove(scratch, ignored);
        problem = "\"" + path + "\" cannot be written: " + code.message();
        return false;
    }
    return true;
}
