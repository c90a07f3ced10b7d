// trackhost's room survey (--survey): the run between the device's start and stop. It
// reads the surveyed points, takes each where the user holds the station's sensor (Enter,
// or the wand's button 1), and at the end prints the transmitter lines, the calibration line
// and the figures of the fit, writes the correction file and keeps everything in the report.
// The numbers are the survey library's (survey/); this is the terminal and the session.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/CBase.h"
#include "frame/CMessageH.h"
#include "survey/CorrectionFit.h"
#include "trackhost/HostOptions.h"
#include "trackhost/HostSide.h"
#include "trackhost/KeyboardLines.h"
#include "trackhost/StationRecords.h"
#include "trackhost/SurveyConfig.h"
#include "trackhost/SurveyReport.h"
#include "trackhost/SurveySession.h"
#include "trackhost/view/ViewBoard.h"

class SummaryTap;

// The word of --survey-fit for a correction fit: poly2, poly3, poly4, grid. It names the
// correction alone; the frame it is fitted with is frameName's.
std::string fitName(const survey::CorrectionOptions& fit);
// The word of --survey-frame for a correction fit: joint when it is fitted together with the
// frame (CorrectionOptions::withAlignment), rigid when it follows the rigid fit.
std::string frameName(const survey::CorrectionOptions& fit);
// Whether --survey-fit takes the word: auto (the best by leave-one-out RMS) or a fit's word.
bool isFitName(const std::string& name);
// The correction fits a survey compares, simplest first: those whose fitName is settings.fit
// (every one for auto) and whose frameName is settings.frame's. The grid follows the rigid
// frame only, so a joint survey compares the polynomials.
std::vector<survey::CorrectionOptions> surveyCandidates(const SurveySettings& settings);

class SurveyRun {
public:
    SurveyRun(const HostOptions& options, const CMessageH& say);
    ~SurveyRun();
    SurveyRun(const SurveyRun&) = delete;
    SurveyRun& operator=(const SurveyRun&) = delete;

    // Before the plug-in is loaded: reads the points file and sets aside the configuration's
    // lines that would change what the survey measures, replacing config. An exit status
    // other than 0 ends the run (the message has said why); nothing is written then.
    int prepare(std::unique_ptr<HostConfig>& config);

    // Around init: reads the device's summary for the station's records.
    void watchSummary();
    void endSummary();

    // After start: the survey's data cycles and its results. interrupted tells whether
    // Ctrl+C (or another ending signal) came; board, when not null, is the live view's,
    // which gets the records and the survey's points.
    int run(CBase& device, HostSide& side, const std::function<bool()>& interrupted,
            ViewBoard* board);

private:
    int cycles(CBase& device, HostSide& side, const std::function<bool()>& interrupted);
    // Handles a line typed by the user (an empty one for a press of the wand's button 1);
    // delivered tells whether the station's record has come yet.
    void command(const std::string& line, bool delivered);
    void showNext() const;
    // The cycle's changed records onto the view's board.
    void publish(HostSide& side, uint64_t cycle);
    // The survey's points onto the view's board, as far as they are known.
    void draw();
    void showTake(SurveySession::Step step) const;
    int results(bool interrupted);
    void fit(const std::vector<Eigen::Vector3d>& measured,
             const std::vector<Eigen::Vector3d>& surveyed, SurveyOutcome& outcome);
    // The correction fit chosen among those compared: its options, the index of its figures
    // in SurveyOutcome::figures, and the fit of all points; and why the simplest fit that
    // could not be made was refused.
    struct ChosenCorrection {
        survey::CorrectionOptions options;
        std::size_t figures = 0;
        survey::AlignedCorrection fit;
        std::string simplestProblem;
    };
    // The correction fits compared (their figures added to outcome) and the best chosen;
    // false when none can be fitted, the reasons in outcome.problems.
    bool chooseCorrection(const std::vector<Eigen::Vector3d>& measured,
                          const std::vector<Eigen::Vector3d>& surveyed, SurveyOutcome& outcome,
                          ChosenCorrection& chosen);
    // The chosen fit written with its calibration line; the figures of the one written, or
    // null when it cannot be written.
    const NamedFigures* writeCorrection(const ChosenCorrection& chosen,
                                        const std::vector<Eigen::Vector3d>& measured,
                                        SurveyOutcome& outcome);
    std::string correctionPath() const;
    void printTable(const NamedFigures& before, const NamedFigures& aligned,
                    const NamedFigures* corrected) const;

    void info(const std::string& text) const { say.info(text.c_str()); }
    void warning(const std::string& text) const { say.warning(text.c_str()); }
    void error(const std::string& text) const { say.error(text.c_str()); }

    const HostOptions& options;
    const CMessageH& say;
    std::unique_ptr<SurveySession> session;
    std::vector<SetAsideLine> setAside;
    SummaryRecordReader summary;
    std::unique_ptr<SummaryTap> tap;
    StationRecords records;
    bool ended = false;  // the user ended the survey (q)
    ViewBoard* board = nullptr;
    std::unique_ptr<KeyboardLines> keys;
    SurveyDrawing drawing;
};
