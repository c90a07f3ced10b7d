// The correction fits a survey compares for its --survey-fit and --survey-frame: each frame
// its own, so that a joint survey never writes a fit made after the rigid frame, nor the
// reverse, whatever their words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trackhost/SurveyRun.h"

namespace {

TEST(SurveyRun, ComparesTheFitsOfTheFrameAsked) {
    struct Case {
        const char* fit;
        SurveyFrame frame;
        std::vector<std::string> candidates;  // fitName/frameName, simplest first
    };
    const Case cases[] = {
        {"auto", SurveyFrame::rigid, {"poly2/rigid", "poly3/rigid", "poly4/rigid", "grid/rigid"}},
        {"auto", SurveyFrame::joint, {"poly2/joint", "poly3/joint", "poly4/joint"}},
        {"poly3", SurveyFrame::rigid, {"poly3/rigid"}},
        {"poly3", SurveyFrame::joint, {"poly3/joint"}},
        {"grid", SurveyFrame::rigid, {"grid/rigid"}},
        {"grid", SurveyFrame::joint, {}},
    };
    for (const Case& c : cases) {
        SurveySettings settings;
        settings.fit = c.fit;
        settings.frame = c.frame;
        std::vector<std::string> names;
        for (const survey::CorrectionOptions& candidate : surveyCandidates(settings)) {
            names.push_back(fitName(candidate) + "/" + frameName(candidate));
            // The frame's word and the fit the library makes agree.
            EXPECT_EQ(candidate.withAlignment, c.frame == SurveyFrame::joint);
        }
        EXPECT_EQ(names, c.candidates) << c.fit << (c.frame == SurveyFrame::joint ? " joint" : "");
    }
    // The joint fits are told apart where the user reads them: the report and the table.
    SurveySettings joint;
    joint.fit = "poly2";
    joint.frame = SurveyFrame::joint;
    EXPECT_EQ(survey::describe(surveyCandidates(joint).at(0)),
              "polynomial of order 2 fitted with the alignment");
}

}  // namespace
