#include "trackhost/SurveyRun.h"

#include <cctype>
#include <cstdio>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "frame/ConData.h"
#include "frame/TraData.h"
#include "platform/OutputTap.h"
#include "survey/PointsFile.h"
#include "trackhost/HostRun.h"
#include "trackhost/KeyboardLines.h"
#include "trackhost/RecordWriter.h"

namespace {

constexpr double kInchesPerFoot = 12.0;

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string inches(double feet) { return fixed(feet * kInchesPerFoot, 3) + " in"; }

std::string position(const Eigen::Vector3d& feet) {
    return fixed(feet.x(), 3) + " " + fixed(feet.y(), 3) + " " + fixed(feet.z(), 3) + " ft";
}

// Whether a file can be made at path, tried with a scratch file beside it that is removed
// again, so that a survey never ends with results that cannot be kept.
bool canWriteBeside(const std::string& path, std::string& problem) {
    const std::string scratch = path + ".trackhost-check";
    std::ofstream file(scratch, std::ios::binary);
    if (!file) {
        problem = "\"" + path + "\" cannot be written (its folder is missing or not writable)";
        return false;
    }
    file.close();
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    return true;
}

// The correction file's default: beside the points file, named after it.
std::string defaultCorrectionPath(const std::string& pointsPath) {
    std::filesystem::path path(pointsPath);
    path.replace_extension();
    return path.string() + "-correction.txt";
}

}  // namespace

// The device's summary, read off standard output while init prints it.
class SummaryTap {
public:
    explicit SummaryTap(SummaryRecordReader& reader) : reader(reader) {}
    bool start(std::string& problem) {
        return tap.start(
            platform::OutputTap::standardOutput,
            [this](const char* text, size_t length) { reader.take(text, length); }, problem);
    }
    void stop() {
        tap.stop();
        reader.finish();
    }

private:
    SummaryRecordReader& reader;
    platform::OutputTap tap;
};

SurveyRun::SurveyRun(const HostOptions& options, const CMessageH& say)
    : options(options), say(say) {}

int SurveyRun::prepare(std::unique_ptr<HostConfig>& config) {
    const SurveySettings& settings = options.survey;
    const survey::PointsFile read = survey::readPointsFile(settings.pointsPath);
    if (!read.good()) {
        for (const std::string& problem : read.problems) error(problem);
        error("the survey's points file is refused; nothing was run or written.");
        return exitFileRefused;
    }
    SurveyLimits limits;
    limits.samplesPerTake = settings.samplesPerTake;
    limits.stillBoundFeet = settings.stillInches / kInchesPerFoot;
    session = std::make_unique<SurveySession>(read.points, limits);

    std::string problem;
    if (!settings.reportPath.empty() && !canWriteBeside(settings.reportPath, problem)) {
        error("the survey report " + problem + ".");
        return exitUsage;
    }
    const std::string correction = settings.correctionPath.empty()
                                       ? defaultCorrectionPath(settings.pointsPath)
                                       : settings.correctionPath;
    if (!canWriteBeside(correction, problem)) {
        error("the correction file " + problem + "; name another with --survey-correction.");
        return exitUsage;
    }

    SurveyConfig surveyed = surveyConfig(config->content(), settings.station);
    config = std::move(surveyed.config);
    setAside = std::move(surveyed.setAside);
    for (const SetAsideLine& line : setAside) {
        info("survey: line " + std::to_string(line.lineNumber) + " (" + line.keyword +
             ") is set aside for the survey: " + line.reason + ".");
    }
    return exitSuccess;
}

void SurveyRun::watchSummary() {
    std::cout.flush();
    tap = std::make_unique<SummaryTap>(summary);
    std::string problem;
    if (!tap->start(problem)) {
        warning("survey: the device's summary cannot be read (" + problem +
                "); the survey cannot tell the station's records.");
        tap.reset();
    }
}

void SurveyRun::endSummary() {
    std::cout.flush();
    if (tap) tap->stop();
    tap.reset();
}

int SurveyRun::run(CBase& device, HostSide& side, const std::function<bool()>& interrupted) {
    const uint32_t station = options.survey.station;
    records = summary.recordsOf(station);
    if (records.tracker == 0) {
        std::string delivered;
        for (uint32_t s : summary.trackerStations()) {
            delivered += (delivered.empty() ? "" : ", ") + std::to_string(s);
        }
        error("survey: station " + std::to_string(station) +
              " is not active: the device delivers " +
              (delivered.empty() ? std::string("no station") : "stations " + delivered) +
              " (its summary's TRACKER ORDER); choose one with --survey-station.");
        return exitUsage;
    }
    std::string how = "Enter";
    if (records.controller != 0 && records.firstButton != 0) how += " or the wand's button 1";
    info("survey: " + std::to_string(session->states().size()) + " points from " +
         options.survey.pointsPath + ", carried by station " + std::to_string(station) +
         " (tracker record " + std::to_string(records.tracker) + "); " + how +
         " takes a point (" + std::to_string(session->limits().samplesPerTake) +
         " cycles, the sensor held still within " + inches(session->limits().stillBoundFeet) +
         "); type s and Enter to skip it, r and Enter to take the point before again, q and "
         "Enter to end the survey.");
    const int status = cycles(device, side, interrupted);
    if (status != exitSuccess) return status;
    return results(interrupted());
}

int SurveyRun::cycles(CBase& device, HostSide& side, const std::function<bool()>& interrupted) {
    KeyboardLines keys;
    bool delivered = false;     // the station's tracker record has come at least once
    bool buttonWasDown = true;  // a button held down at the start takes nothing
    showNext();
    while (!session->done() && !ended) {
        const int32_t result = device.recvData(side.changeMasks(), 0);
        if (result != 1) {
            error("recvData failed during the survey (it returned " + std::to_string(result) +
                  ").");
            return exitDeviceFailed;
        }
        if (isRecordMarked(side.trackerMask(), records.tracker)) delivered = true;
        bool pressed = false;
        ConData wand;
        if (records.firstButton != 0 && side.controllers.read(records.controller, wand)) {
            const bool down = isButtonPressed(wand, records.firstButton);
            pressed = down && !buttonWasDown;
            buttonWasDown = down;
        }

        if (session->collecting()) {
            TraData pose;
            side.trackers.read(records.tracker, pose);
            const SurveySession::Step step =
                session->addSample(Eigen::Vector3d(pose.getX(), pose.getY(), pose.getZ()));
            if (step != SurveySession::Step::collecting) showTake(step);
            if (step == SurveySession::Step::gaveUp) return exitSuccess;
        } else {
            std::string line;
            if (pressed) {
                command("", delivered);
            } else if (keys.next(line)) {
                command(line, delivered);
            }
        }
        if (interrupted()) break;
    }
    return exitSuccess;
}

void SurveyRun::command(const std::string& line, bool delivered) {
    std::string word;
    for (char c : line) {
        if (c != ' ' && c != '\t') word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (word.empty()) {
        if (!delivered) {
            warning("survey: station " + std::to_string(options.survey.station) +
                    " has delivered no position yet; take the point again once it does.");
            return;
        }
        session->startTake();
        info("survey: taking " + session->current().point.name + "; hold the sensor still.");
    } else if (word == "s") {
        const std::string name = session->current().point.name;
        session->skip();
        info("survey: " + name + " skipped.");
        showNext();
    } else if (word == "r") {
        if (!session->redo()) {
            warning("survey: there is no point before this one to take again.");
            return;
        }
        info("survey: " + session->current().point.name + " is to be taken again.");
        showNext();
    } else if (word == "q") {
        info("survey: ended by the user.");
        ended = true;
    } else {
        warning("survey: \"" + line +
                "\" is not a survey key: Enter takes the point, s skips it, r takes the point "
                "before again, q ends the survey.");
    }
}

void SurveyRun::showNext() const {
    if (session->done()) return;
    const SurveyPointState& state = session->current();
    info("survey: point " + std::to_string(session->currentIndex() + 1) + " of " +
         std::to_string(session->states().size()) + ": " + state.point.name + " at " +
         position(state.point.hostFeet) + "; hold the sensor there and take it.");
}

void SurveyRun::showTake(SurveySession::Step step) const {
    const SurveyTake& take = session->lastTake();
    const std::string spread = std::to_string(take.samples.size()) + " samples, jitter " +
                               inches(take.jitterFeet) + " RMS, at most " +
                               inches(take.movedFeet) + " from their mean";
    const SurveyPointState& state = session->states()[session->lastTakeIndex()];
    if (step == SurveySession::Step::taken) {
        info("survey: " + state.point.name + " taken at " + position(take.mean) + " (" + spread +
             ").");
        showNext();
    } else if (step == SurveySession::Step::refused) {
        warning("survey: " + state.point.name + " refused: the sensor moved " +
                inches(take.movedFeet) + " from the take's mean (at most " +
                inches(session->limits().stillBoundFeet) +
                " is still); hold it still and take the point again.");
    } else if (step == SurveySession::Step::gaveUp) {
        error("survey: the sensor never stood still at " + state.point.name + ": " +
              std::to_string(session->limits().refusalsInARow) +
              " takes in a row moved more than " + inches(session->limits().stillBoundFeet) +
              " (the last " + inches(take.movedFeet) +
              "). Fix the sensor in place (a stand, not a hand), check the unit for interference, "
              "or allow more with --survey-still.");
    }
}
