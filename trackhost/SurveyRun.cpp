/*
 * Walks the user through a room survey and fits the transmitter's frame, with a correction field
 * where the points allow one. The steps build on each other: prepare reads the points and replaces
 * the configuration, watchSummary and endSummary bracket the device's printing of its summary, and
 * run needs the session from the first and the record numbers from the second. Within run, cycles
 * feeds samples to the session until it is done, ended, interrupted or given up; results then
 * fits, prints and writes the report. The session, the drawing for the view and the ended flag are
 * shared by these steps, and problems reach the caller as exit codes.
 */
#include "trackhost/SurveyRun.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "frame/ConData.h"
#include "frame/TraData.h"
#include "platform/OutputTap.h"
#include "platform/Platform.h"
#include "survey/CorrectionFile.h"
#include "survey/CorrectionFit.h"
#include "survey/PointsFile.h"
#include "survey/RigidFit.h"
#include "survey/SurveyErrors.h"
#include "survey/TransmitterLines.h"
#include "trackhost/HostRun.h"
#include "trackhost/KeyboardLines.h"
#include "trackhost/RecordWriter.h"

namespace {

constexpr double kInchesPerFoot = 12.0;

// Formats with a fixed count of decimals and rounds: 0.12345 with 3 decimals gives "0.123".
// snprintf bounds the text to the buffer.
std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Lengths are held in feet throughout and turned into inches only for printing, so 0.05 ft prints
// as "0.600 in".
std::string inches(double feet) { return fixed(feet * kInchesPerFoot, 3) + " in"; }

std::string position(const Eigen::Vector3d& feet) {
    return fixed(feet.x(), 3) + " " + fixed(feet.y(), 3) + " " + fixed(feet.z(), 3) + " ft";
}

// Whether a file can be made at path, tried with a scratch file beside it that is removed
// again, so that a survey never ends with results that cannot be kept.
bool canWriteBeside(const std::string& path, std::string& problem) {
    // The trial uses a name of its own, so a file already at path is neither opened nor emptied by
    // it.
    const std::string scratch = path + ".trackhost-check";
    std::ofstream file(scratch, std::ios::binary);
    if (!file) {
        problem = "\"" + path + "\" cannot be written (its folder is missing or not writable)";
        return false;
    }
    // Closed before the removal, because Windows does not delete a file that is still open. A
    // failed removal does not change the answer: the folder has been shown to take a new file.
    file.close();
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    return true;
}

#ifndef TRACK_CORRECTION_LIBRARY_NAME
#error "The build defines TRACK_CORRECTION_LIBRARY_NAME, the correction library's file name."
#endif

// The correction file's default: beside the points file, named after it.
std::string defaultCorrectionPath(const std::string& pointsPath) {
    // Only the last extension is dropped: "room/points.txt" gives "room/points-correction.txt",
    // and a name without an extension just gets the suffix.
    std::filesystem::path path(pointsPath);
    path.replace_extension();
    return path.string() + "-correction.txt";
}

}  // namespace

// The name a fit goes by in the settings: a polynomial of order 2 is "poly2", while a grid is
// "grid" whatever its order. isFitName and surveyCandidates compare against this text, so changing
// it changes which settings are accepted.
std::string fitName(const survey::CorrectionOptions& fit) {
    if (fit.kind == survey::CorrectionKind::Grid) return "grid";
    return "poly" + std::to_string(fit.order);
}

std::string frameName(const survey::CorrectionOptions& fit) {
    return fit.withAlignment ? "joint" : "rigid";
}

// Accepts "auto" or the name of a candidate. The names are derived from the candidate list and not
// kept in a second one, so a candidate added there is accepted here as well.
bool isFitName(const std::string& name) {
    if (name == "auto") return true;
    for (const survey::CorrectionOptions& candidate : survey::correctionCandidates()) {
        if (fitName(candidate) == name) return true;
    }
    return false;
}

// Narrows the candidates to those the settings ask for, and keeps their order, which
// chooseCorrection relies on to find the simplest good fit. The joint frame is fitted with
// polynomials only, so grids drop out there. The list is empty when nothing matches.
std::vector<survey::CorrectionOptions> surveyCandidates(const SurveySettings& settings) {
    const bool joint = settings.frame == SurveyFrame::joint;
    std::vector<survey::CorrectionOptions> candidates;
    for (survey::CorrectionOptions candidate : survey::correctionCandidates()) {
        if (joint && candidate.kind != survey::CorrectionKind::Polynomial) continue;
        candidate.withAlignment = joint;
        if (settings.fit == "auto" || settings.fit == fitName(candidate)) {
            candidates.push_back(candidate);
        }
    }
    return candidates;
}

// The device's summary, read off standard output while init prints it.
class SummaryTap {
public:
    // Keeps a reference to the reader, which must outlive the tap. The callback given to the tap
    // captures this, so the object must stay at one address while the tap runs; SurveyRun holds it
    // by pointer.
    explicit SummaryTap(SummaryRecordReader& reader) : reader(reader) {}
    bool start(std::string& problem) {
        return tap.start(
            platform::OutputTap::standardOutput,
            [this](const char* text, size_t length) { reader.take(text, length); }, problem);
    }
    void stop() {
        // The tap stops first, so that the text it has caught is with the reader before finish
        // closes the summary.
        tap.stop();
        reader.finish();
    }

private:
    SummaryRecordReader& reader;
    platform::OutputTap tap;
};

SurveyRun::SurveyRun(const HostOptions& options, const CMessageH& say)
    : options(options), say(say) {}

// Defined here and not in the class, because destroying the pointer to SummaryTap needs that type
// complete, and its definition is above.
SurveyRun::~SurveyRun() = default;

// Checks everything that could spoil the survey's end before the device is touched: the points
// file, then both output paths. The caller's config is replaced only when all checks pass; on a
// refusal it is left as it was. It must not be null on entry.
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
    // The setting is in inches and the session compares in feet: 0.6 in becomes 0.05 ft.
    limits.stillBoundFeet = settings.stillInches / kInchesPerFoot;
    session = std::make_unique<SurveySession>(read.points, limits);

    // On failure canWriteBeside's text begins with the quoted path, so each message below puts
    // only the kind of file in front of it.
    std::string problem;
    if (!settings.reportPath.empty() && !canWriteBeside(settings.reportPath, problem)) {
        error("the survey report " + problem + ".");
        return exitUsage;
    }
    // Tried on each survey, since a correction may be fitted even when the user named no file for
    // it; the report is written only if a path was given.
    if (!canWriteBeside(correctionPath(), problem)) {
        error("the correction file " + problem + "; name another with --survey-correction.");
        return exitUsage;
    }

    SurveyConfig surveyed = surveyConfig(config->content(), settings.station);
    // The station's own lines are taken out of play by surveyConfig; what it set aside is kept for
    // the report and told to the user line by line.
    config = std::move(surveyed.config);
    setAside = std::move(surveyed.setAside);
    for (const SetAsideLine& line : setAside) {
        info("survey: line " + std::to_string(line.lineNumber) + " (" + line.keyword +
             ") is set aside for the survey: " + line.reason + ".");
    }
    return exitSuccess;
}

// Call before the device prints its summary, and endSummary after. A tap that cannot start only
// earns a warning here; run is where missing records stop the survey.
void SurveyRun::watchSummary() {
    // Sends out what the host has already buffered, so that its own earlier lines do not end up in
    // the tap and get read as part of the summary.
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
    // Text still in the stream's buffer must pass through the tap before it stops, or the end of
    // the summary would be lost to the reader.
    std::cout.flush();
    if (tap) tap->stop();
    tap.reset();
}

// Carries the survey from the first prompt to the exit code. It needs a session from prepare and
// the summary already read. A failure of the device during the cycles returns at once, without
// fitting or writing a report; each other way the cycles end goes on to results.
int SurveyRun::run(CBase& device, HostSide& side, const std::function<bool()>& interrupted,
                   ViewBoard* viewBoard) {
    board = viewBoard;
    const uint32_t station = options.survey.station;
    records = summary.recordsOf(station);
    // Record numbers count from 1, so 0 says that the summary gave this station no tracker record.
    // The message lists the stations it did name, joined as in "1, 3".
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
         " (tracker record " + std::to_string(records.tracker) + "); " + how + " takes a point (" +
         std::to_string(session->limits().samplesPerTake) +
         " cycles, the sensor held still within " + inches(session->limits().stillBoundFeet) +
         "); type s and Enter to skip it, r and Enter to take the point before again, q and "
         "Enter to end the survey.");
    // Created only now that the station is known to be active, so a refused survey never starts
    // reading the keyboard.
    keys = std::make_unique<KeyboardLines>();
    const int status = cycles(device, side, interrupted);
    if (status != exitSuccess) return status;
    const int ending = results(interrupted());
    if (board && !interrupted()) {
        // The view shows the points and their errors for as long as the user looks.
        info(
            "survey: the view shows the points and their errors; press Enter or Ctrl+C to "
            "end.");
        // An entered line of whatever content ends the wait; it is not treated as a survey
        // command. The sleep keeps the loop from using a whole processor while it polls.
        std::string line;
        while (!interrupted() && !keys->next(line)) platform::sleepMilliseconds(100);
    }
    return ending;
}

// Receives one device cycle per turn and either adds a sample to the running take or looks for a
// command. Success is returned alike for a finished, ended, interrupted or given-up survey;
// results tells them apart from the session's state, the ended flag and the interrupt. Only a
// failed recvData returns an error.
int SurveyRun::cycles(CBase& device, HostSide& side, const std::function<bool()>& interrupted) {
    bool delivered = false;     // the station's tracker record has come at least once
    bool buttonWasDown = true;  // a button held down at the start takes nothing
    if (board) board->startCycles(platform::monotonicMicroseconds());
    showNext();
    draw();
    uint64_t cycle = 0;
    while (!session->done() && !ended) {
        const int32_t result = device.recvData(side.changeMasks(), 0);
        ++cycle;
        if (result != 1) {
            error("recvData failed during the survey (it returned " + std::to_string(result) +
                  ").");
            return exitDeviceFailed;
        }
        if (board) publish(side, cycle);
        // Set once and never cleared, so it says that the station has been heard from at some
        // time, not that it was heard from in this cycle. command uses it to hold back takes
        // before the first position.
        if (isRecordMarked(side.trackerMask(), records.tracker)) delivered = true;
        bool pressed = false;
        ConData wand;
        // A press is the change from up to down, so a button held for 50 cycles counts once. The
        // state is followed during a take too, though presses are not acted on then; a button
        // still held when the take ends therefore does not start the next one.
        if (records.firstButton != 0 && side.controllers.read(records.controller, wand)) {
            const bool down = isButtonPressed(wand, records.firstButton);
            pressed = down && !buttonWasDown;
            buttonWasDown = down;
        }

        // While a take collects, the keyboard is not asked for lines, so skip, redo and quit are
        // acted on only between takes. An interrupt still ends the loop after the current cycle.
        if (session->collecting()) {
            TraData pose;
            side.trackers.read(records.tracker, pose);
            const SurveySession::Step step =
                session->addSample(Eigen::Vector3d(pose.getX(), pose.getY(), pose.getZ()));
            if (step != SurveySession::Step::collecting) showTake(step);
            // Only an accepted take changes what the view can show; a refused one adds no measured
            // position.
            if (step == SurveySession::Step::taken) draw();
            if (step == SurveySession::Step::gaveUp) return exitSuccess;
        } else {
            std::string line;
            // The button stands for an empty line. When it is pressed the keyboard is not asked in
            // that cycle, so a single cycle carries out at most one command.
            if (pressed) {
                command("", delivered);
            } else if (keys->next(line)) {
                command(line, delivered);
            }
        }
        // Tested after the cycle's work, so the sample or command of the current cycle is still
        // handled before the loop ends.
        if (interrupted()) break;
    }
    return exitSuccess;
}

// Sends the marked tracker and controller records of this cycle to the view. They share one time
// stamp, and endCycle comes last so that it closes over the complete set. The caller makes sure
// there is a board.
void SurveyRun::publish(HostSide& side, uint64_t cycle) {
    const uint64_t now = platform::monotonicMicroseconds();
    for (uint32_t n = 1; n <= kMaxStorageRecords; ++n) {
        TraData tracker;
        if (isRecordMarked(side.trackerMask(), n) && side.trackers.read(n, tracker)) {
            board->publishTracker(cycle, n, tracker, now);
        }
        ConData controller;
        if (isRecordMarked(side.controllerMask(), n) && side.controllers.read(n, controller)) {
            board->publishController(cycle, n, controller, now);
        }
    }
    board->endCycle(now);
}

// Sends the session and the drawing as they stand, so it has to be called after each change the
// view should show. Without a view it does nothing.
void SurveyRun::draw() {
    if (board) board->setSurvey(surveyViewEvent(*session, drawing));
}

// Acts on one typed line or, with an empty line, on the button. It is called only while no take is
// collecting and the session is not done, so there is a current point.
void SurveyRun::command(const std::string& line, bool delivered) {
    std::string word;
    // Blanks are dropped anywhere in the line and case is ignored: " S " is "s", and a line of
    // spaces takes the point like Enter alone. The cast is needed because tolower is undefined for
    // negative char values.
    for (char c : line) {
        if (c != ' ' && c != '\t')
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
        // The name is copied first, since skip moves the session on and current would then no
        // longer be the skipped point.
        const std::string name = session->current().point.name;
        session->skip();
        info("survey: " + name + " skipped.");
        showNext();
        draw();
    } else if (word == "r") {
        if (!session->redo()) {
            warning("survey: there is no point before this one to take again.");
            return;
        }
        info("survey: " + session->current().point.name + " is to be taken again.");
        showNext();
        draw();
    } else if (word == "q") {
        info("survey: ended by the user.");
        // Leaves the session as it is, with its remaining points not taken; the flag alone ends
        // the loop in cycles, and results still fits the points taken so far.
        ended = true;
    } else {
        warning("survey: \"" + line +
                "\" is not a survey key: Enter takes the point, s skips it, r takes the point "
                "before again, q ends the survey.");
    }
}

void SurveyRun::showNext() const {
    // After the last point there is no current one to announce, so this must come before current
    // is asked for.
    if (session->done()) return;
    const SurveyPointState& state = session->current();
    info("survey: point " + std::to_string(session->currentIndex() + 1) + " of " +
         std::to_string(session->states().size()) + ": " + state.point.name + " at " +
         position(state.point.hostFeet) + "; hold the sensor there and take it.");
}

void SurveyRun::showTake(SurveySession::Step step) const {
    const SurveyTake& take = session->lastTake();
    const std::string spread = std::to_string(take.samples.size()) + " samples, jitter " +
                               inches(take.jitterFeet) + " RMS, at most " + inches(take.movedFeet) +
                               " from their mean";
    // Looked up by the take's own index and not through current, which has already moved on to the
    // next point once a take is accepted.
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

// Settles how the survey ended, fits if it ended normally, and writes the report in each case, so
// that the samples of a failed or interrupted survey are kept too. A sensor that never stood still
// is tested first and so wins over an interrupt that came as well.
int SurveyRun::results(bool interrupted) {
    SurveyOutcome outcome;
    const std::vector<Eigen::Vector3d> measured = session->measuredFeet();
    const std::vector<Eigen::Vector3d> surveyed = session->surveyedFeet();
    info("survey: " + std::to_string(measured.size()) + " of " +
         std::to_string(session->states().size()) + " points taken.");
    int status = exitSuccess;
    if (session->gaveUp()) {
        outcome.ending = "sensor never still";
        status = exitDeviceFailed;
    } else if (interrupted) {
        outcome.ending = "interrupted";
        info("survey: interrupted; nothing is fitted.");
        status = exitInterrupted;
    } else {
        // Ending early with q is a normal end: the points taken are fitted, and too few of them
        // show up as a failed fit.
        outcome.ending = ended ? "ended by the user" : "complete";
        fit(measured, surveyed, outcome);
        if (!outcome.fitted) status = exitDeviceFailed;
    }
    const std::string& reportPath = options.survey.reportPath;
    if (!reportPath.empty()) {
        std::string problem;
        if (writeWholeFile(reportPath,
                           surveyReportJson(options.survey, *session, setAside, outcome),
                           problem)) {
            info("survey: the report is in " + reportPath +
                 " (every point taken so far, its "
                 "samples" +
                 std::string(outcome.fitted ? ", the fits and their figures" : "") + ").");
        } else {
            error("survey: the report " + problem + ".");
            // A failed report turns only a success into an error; an exit code that already tells
            // of a device failure or an interrupt is kept.
            if (status == exitSuccess) status = exitUsage;
        }
    }
    return status;
}

// Builds outcome.figures in a fixed order: entry 0 is before alignment, entry 1 after it, then the
// correction fits. printTable is given the first two by position. outcome.fitted is set only when
// there are lines to offer, and each earlier return leaves it false.
void SurveyRun::fit(const std::vector<Eigen::Vector3d>& measured,
                    const std::vector<Eigen::Vector3d>& surveyed, SurveyOutcome& outcome) {
    // Done for the joint frame as well: points that cannot carry a rigid frame stop the fit here
    // with the reason.
    const survey::RigidFit rigid = survey::fitRigid(measured, surveyed);
    if (!rigid.good) {
        error("survey: no frame can be fitted: " + rigid.problem);
        outcome.problems.push_back(rigid.problem);
        return;
    }
    for (const std::string& caution : rigid.warnings) warning("survey: " + caution);
    const bool joint = options.survey.frame == SurveyFrame::joint;
    outcome.figures.push_back(
        {"before alignment", survey::errorsBeforeAlignment(measured, surveyed)});
    // The joint frame has no figures yet, since its alignment depends on the correction chosen
    // below; its entry is put in afterwards.
    if (!joint) {
        outcome.figures.push_back(
            {"after alignment", survey::errorsAfterAlignment(measured, surveyed)});
    }
    ChosenCorrection chosen;
    const bool correctable = chooseCorrection(measured, surveyed, outcome, chosen);
    survey::RigidFit alignment = rigid;
    if (joint) {
        if (!correctable) {
            // The simplest fit's reason says what the points lack; the lines above gave
            // the others'.
            error("survey: no frame can be fitted together with the distortion: " +
                  chosen.simplestProblem +
                  " Or leave out --survey-frame joint to fit the rigid frame alone.");
            return;
        }
        // The transmitter lines alone are the frame fitted with the distortion.
        alignment = chosen.fit.alignment;
        const survey::RigidFitOptions rigidOptions;
        // Goes in behind "before alignment" to keep entry 1 the aligned one. The entries after it
        // move up by one, and so must the chosen index: with before, poly1 and poly2 in the list
        // and poly2 chosen, its index goes from 2 to 3.
        outcome.figures.insert(
            outcome.figures.begin() + 1,
            {"after alignment fitted with the distortion",
             survey::errorsAfterAlignmentOf(measured, surveyed, rigidOptions, chosen.options)});
        ++chosen.figures;
    }
    const survey::TransmitterLines lines = survey::transmitterLines(alignment);
    // Set before writeCorrection, which appends its calibration line to these two once the file is
    // written.
    outcome.optionLines = {lines.offsetLine, lines.rotationLine};
    // The pointer leads into outcome.figures, so nothing may be added to that vector while it is
    // in use. Null means no correction, and a rigid survey goes on without one.
    const NamedFigures* corrected =
        correctable ? writeCorrection(chosen, measured, outcome) : nullptr;
    if (joint && corrected == nullptr) {
        // Without its correction the frame fitted with the distortion is worse than the rigid
        // one: nothing is offered to paste.
        error(
            "survey: the frame fitted together with the distortion belongs with its correction "
            "file, which is not written, so no lines are printed; name a file that can be "
            "written with --survey-correction.");
        // Emptied so that the report does not offer the lines either.
        outcome.optionLines.clear();
        return;
    }
    outcome.fitted = true;
    outcome.alignment = alignment;
    outcome.frame = options.survey.frame;
    // Kept in the order of the taken points, which is how the view's event matches them.
    for (const Eigen::Vector3d& position : measured) {
        drawing.alignedFeet.push_back(alignment.toHost(position));
    }
    draw();

    info(
        "survey: paste these lines into the configuration, in place of its transmitter and "
        "calibration lines:");
    std::cout.flush();
    // Printed bare, without the "survey:" lead of the messages, so they can be copied as they
    // stand. The flushes before and after keep them in place among output that takes another way.
    for (const std::string& line : outcome.optionLines) std::cout << line << '\n';
    std::cout.flush();
    if (joint) {
        std::cout << "frame: fitted together with the distortion (--survey-frame joint); "
                     "aligned is its transmitter lines alone\n";
    }
    printTable(outcome.figures[0], outcome.figures[1], corrected);
    for (const NamedFigures& named : outcome.figures) {
        const survey::ErrorFigures& f = named.figures;
        // The first entry is the state before a fit, so a leave-one-out figure would mean nothing
        // for it and is not shown.
        info("survey: " + named.name + ": RMS " + inches(f.rmsFeet) + ", max " + inches(f.maxFeet) +
             (f.leaveOneOutKnown && &named != &outcome.figures.front()
                  ? ", leave-one-out RMS " + inches(f.leaveOneOutRmsFeet)
                  : std::string()) +
             ".");
    }
}

// Prints one row per taken point, then the summary rows. The figures are read by index, so they
// must come from the points in the order of takenPoints. A null corrected leaves the last column
// out.
void SurveyRun::printTable(const NamedFigures& before, const NamedFigures& aligned,
                           const NamedFigures* corrected) const {
    const std::vector<const SurveyPointState*> taken = session->takenPoints();
    // 17 is the length of "leave-one-out RMS", the longest of the fixed row names; longer point
    // names widen the column.
    std::size_t width = 17;
    for (const SurveyPointState* state : taken) width = std::max(width, state->point.name.size());
    auto row = [&](const std::string& name, const std::string& a, const std::string& b,
                   const std::string& c) {
        char line[512];
        // Names are set to the left and figures to the right. Without a correction the last column
        // is only padding, which the loop below trims from the end of the line.
        std::snprintf(line, sizeof line, "%-*s %12s %13s %15s", static_cast<int>(width),
                      name.c_str(), a.c_str(), b.c_str(), corrected ? c.c_str() : "");
        std::string text = line;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::cout << text << '\n';
    };
    auto in = [](double feet) { return fixed(feet * kInchesPerFoot, 3); };
    row("point", "before (in)", "aligned (in)", "corrected (in)");
    for (std::size_t i = 0; i < taken.size(); ++i) {
        row(taken[i]->point.name, in(before.figures.lengthFeet[i]),
            in(aligned.figures.lengthFeet[i]),
            corrected ? in(corrected->figures.lengthFeet[i]) : "");
    }
    row("RMS", in(before.figures.rmsFeet), in(aligned.figures.rmsFeet),
        corrected ? in(corrected->figures.rmsFeet) : "");
    row("max", in(before.figures.maxFeet), in(aligned.figures.maxFeet),
        corrected ? in(corrected->figures.maxFeet) : "");
    auto leaveOneOut = [&](const survey::ErrorFigures& f) {
        return f.leaveOneOutKnown ? in(f.leaveOneOutRmsFeet) : std::string("-");
    };
    row("leave-one-out RMS", "-", leaveOneOut(aligned.figures),
        corrected ? leaveOneOut(corrected->figures) : "");
    std::cout.flush();
}

// Adds the figures of each fit that succeeds to outcome and fills chosen with the one to use.
// False means none could be used; chosen then holds only the first problem met, which is the
// simplest fit's.
bool SurveyRun::chooseCorrection(const std::vector<Eigen::Vector3d>& measured,
                                 const std::vector<Eigen::Vector3d>& surveyed,
                                 SurveyOutcome& outcome, ChosenCorrection& chosen) {
    // Every fit asked for is compared by its leave-one-out RMS: the error it makes at a
    // point it did not see, the honest guess of its error between the points.
    const survey::RigidFitOptions rigid;
    // The fits come simplest first; the simplest whose leave-one-out RMS is within a tenth
    // of the lowest is taken, since a more complex fit that is hardly better at the points
    // it did not see follows the noise more than the room.
    std::vector<std::size_t> fitted;  // indexes in outcome.figures
    std::vector<survey::CorrectionOptions> fittedOptions;
    double lowest = 0;
    for (const survey::CorrectionOptions& candidate : surveyCandidates(options.survey)) {
        survey::ErrorFigures figures =
            survey::errorsAfterCorrection(measured, surveyed, rigid, candidate);
        // A candidate drops out if it cannot be fitted at all, or if it fits only with all points
        // present and so has no leave-one-out RMS to be compared by. In the first case it is
        // fitted once more, just to get the reason as text.
        if (figures.errorFeet.empty() || !figures.leaveOneOutKnown) {
            const std::string problem =
                figures.errorFeet.empty()
                    ? survey::fitAlignedCorrection(measured, surveyed, rigid, candidate)
                          .correction.problem
                    : "it cannot be fitted without one of the points, so nothing tells its "
                      "error between them; add points";
            info("survey: no " + survey::describe(candidate) + ": " + problem);
            if (chosen.simplestProblem.empty()) chosen.simplestProblem = problem;
            outcome.problems.push_back(survey::describe(candidate) + ": " + problem);
            continue;
        }
        // lowest starts at 0, below which no RMS can go, so the first usable fit has to set it
        // whatever its value.
        if (fitted.empty() || figures.leaveOneOutRmsFeet < lowest) {
            lowest = figures.leaveOneOutRmsFeet;
        }
        outcome.figures.push_back({survey::describe(candidate), std::move(figures)});
        // Indexes and not pointers, because outcome.figures still grows and may move its entries.
        // fitted and fittedOptions are filled together, so one position serves both.
        fitted.push_back(outcome.figures.size() - 1);
        fittedOptions.push_back(candidate);
    }
    if (fitted.empty()) {
        // For the joint frame the caller reports an error instead, since there the correction is
        // not optional.
        if (options.survey.frame == SurveyFrame::rigid) {
            warning(
                "survey: no correction field can be fitted from these points, so no "
                "correction file is written; a grid of points (3 x 3 x 3 or more) through the "
                "room can carry one.");
        }
        return false;
    }
    std::size_t chosenFit = 0;
    // Needs no bound: the fit with the lowest RMS passes the test itself. With 0.013, 0.0108 and
    // 0.010 ft in that order the limit is 0.011 ft, so the second is taken although the third is
    // lowest.
    while (outcome.figures[fitted[chosenFit]].figures.leaveOneOutRmsFeet > 1.1 * lowest) {
        ++chosenFit;
    }
    chosen.options = fittedOptions[chosenFit];
    chosen.figures = fitted[chosenFit];
    chosen.fit = survey::fitAlignedCorrection(measured, surveyed, rigid, chosen.options);
    return true;
}

// Writes the chosen fit's field to the file and, only after that has worked, records its name,
// path and calibration line, so that no line to paste names a file that was not written. Returns
// the fit's figures inside outcome, or null on failure.
const NamedFigures* SurveyRun::writeCorrection(const ChosenCorrection& chosen,
                                               const std::vector<Eigen::Vector3d>& measured,
                                               SurveyOutcome& outcome) {
    for (const Eigen::Vector3d& position : measured) {
        drawing.correctedFeet.push_back(chosen.fit.toHost(position));
    }
    const std::string path = correctionPath();
    const NamedFigures& figures = outcome.figures[chosen.figures];
    const std::vector<std::string> comments = {
        "The correction of the room survey of " + options.survey.pointsPath + ", station " +
            std::to_string(options.survey.station) + ", " + std::to_string(measured.size()) +
            " points, by trackhost.",
        "Fit: " + figures.name + "; leave-one-out RMS " +
            inches(figures.figures.leaveOneOutRmsFeet) + ".",
        "It belongs with the transmitter lines that trackhost printed with it."};
    std::string problem;
    if (!survey::writeCorrectionFile(path, chosen.fit.correction.field, comments, &problem)) {
        error("survey: the correction file cannot be written: " + problem);
        outcome.problems.push_back(problem);
        return nullptr;
    }
    std::error_code ignored;
    // The configuration may be read from another working folder than this one, so the line to
    // paste carries the full path.
    const std::string absolute = std::filesystem::absolute(path, ignored).string();
    outcome.correction = figures.name;
    outcome.correctionPath = absolute;
    outcome.optionLines.push_back(std::string("calibration ") + TRACK_CORRECTION_LIBRARY_NAME +
                                  " \"" + absolute + "\"");
    info("survey: the " + figures.name + " is written to " + absolute +
         " (the simplest fit whose leave-one-out RMS is within a tenth of the lowest).");
    return &figures;
}

// The one place that settles the path, so the check in prepare and the later writing mean the same
// file.
std::string SurveyRun::correctionPath() const {
    return options.survey.correctionPath.empty() ? defaultCorrectionPath(options.survey.pointsPath)
                                                 : options.survey.correctionPath;
}
