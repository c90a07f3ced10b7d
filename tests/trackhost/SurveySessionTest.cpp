// The survey's steps without a terminal or a device: takes accepted and refused by the
// sensor's stillness, the give-up after refusals in a row, skip and redo, and what the
// survey hands on to the fit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trackhost/SurveySession.h"

namespace {

std::vector<survey::SurveyPoint> threePoints() {
    return {{"a", Eigen::Vector3d(0, 0, 0), 1},
            {"b", Eigen::Vector3d(1, 0, 0), 2},
            {"c", Eigen::Vector3d(0, 1, 0), 3}};
}

SurveyLimits limits() {
    SurveyLimits l;
    l.samplesPerTake = 4;
    l.stillBoundFeet = 0.25;
    l.refusalsInARow = 2;
    return l;
}

// Feeds one take of the given x positions (y and z 0); the step after the last.
SurveySession::Step takeOf(SurveySession& session, const std::vector<double>& xs) {
    EXPECT_TRUE(session.startTake());
    SurveySession::Step step = SurveySession::Step::collecting;
    for (double x : xs) {
        EXPECT_EQ(step, SurveySession::Step::collecting);
        step = session.addSample(Eigen::Vector3d(x, 0, 0));
    }
    return step;
}

TEST(SurveySession, ATakeAveragesItsSamplesAndMeasuresTheirSpread) {
    struct Case {
        std::vector<double> xs;
        double mean;
        double jitter;  // RMS distance from the mean
        double moved;   // largest distance from the mean
        SurveySession::Step step;
    };
    const Case cases[] = {
        {{2, 2, 2, 2}, 2, 0, 0, SurveySession::Step::taken},
        {{1.75, 2.25, 1.75, 2.25}, 2, 0.25, 0.25, SurveySession::Step::taken},  // on the bound
        {{2, 2, 2, 3}, 2.25, std::sqrt(0.1875), 0.75, SurveySession::Step::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xs.back());
        SurveySession session(threePoints(), limits());
        EXPECT_EQ(takeOf(session, c.xs), c.step);
        const SurveyTake& take = session.lastTake();
        EXPECT_NEAR(take.mean.x(), c.mean, 1e-12);
        EXPECT_NEAR(take.jitterFeet, c.jitter, 1e-12);
        EXPECT_NEAR(take.movedFeet, c.moved, 1e-12);
        EXPECT_EQ(take.samples.size(), 4u);
        // Accepted, the survey goes on with the next point; refused, it stays.
        EXPECT_EQ(session.currentIndex(), c.step == SurveySession::Step::taken ? 1u : 0u);
    }
}

TEST(SurveySession, RefusalsInARowGiveUpButATakeBetweenThemStartsTheCountAgain) {
    SurveySession session(threePoints(), limits());
    const std::vector<double> moving = {0, 0, 0, 1};
    const std::vector<double> still = {0, 0, 0, 0};
    EXPECT_EQ(takeOf(session, moving), SurveySession::Step::refused);
    EXPECT_EQ(takeOf(session, still), SurveySession::Step::taken);
    EXPECT_EQ(takeOf(session, moving), SurveySession::Step::refused);  // b: first refusal
    EXPECT_FALSE(session.done());
    EXPECT_EQ(takeOf(session, moving), SurveySession::Step::gaveUp);
    EXPECT_TRUE(session.done());
    EXPECT_TRUE(session.gaveUp());
    EXPECT_FALSE(session.startTake());
    // What was taken stays: a, with the refused take kept beside it for the report.
    ASSERT_EQ(session.measuredFeet().size(), 1u);
    EXPECT_EQ(session.states()[0].takes.size(), 2u);
    EXPECT_EQ(session.states()[1].takes.size(), 2u);
}

TEST(SurveySession, SkipLeavesAPointOutAndRedoTakesThePointBeforeAgain) {
    SurveySession session(threePoints(), limits());
    EXPECT_FALSE(session.redo());  // nothing before the first point
    EXPECT_EQ(takeOf(session, {5, 5, 5, 5}), SurveySession::Step::taken);  // a, wrongly placed
    EXPECT_TRUE(session.redo());
    EXPECT_EQ(session.currentIndex(), 0u);
    EXPECT_EQ(takeOf(session, {0, 0, 0, 0}), SurveySession::Step::taken);  // a again
    EXPECT_TRUE(session.skip());                                           // b
    // While a take is being collected nothing else may happen.
    ASSERT_TRUE(session.startTake());
    EXPECT_FALSE(session.skip());
    EXPECT_FALSE(session.redo());
    EXPECT_FALSE(session.startTake());
    for (int i = 0; i < 3; ++i) session.addSample(Eigen::Vector3d(0, 1, 0));
    EXPECT_EQ(session.addSample(Eigen::Vector3d(0, 1, 0)), SurveySession::Step::taken);  // c
    EXPECT_TRUE(session.done());
    EXPECT_FALSE(session.gaveUp());

    // The fit gets a and c: the latest take of a, and their surveyed positions.
    const std::vector<Eigen::Vector3d> measured = session.measuredFeet();
    const std::vector<Eigen::Vector3d> surveyed = session.surveyedFeet();
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[0], Eigen::Vector3d(0, 0, 0));
    EXPECT_EQ(measured[1], Eigen::Vector3d(0, 1, 0));
    EXPECT_EQ(surveyed[1], Eigen::Vector3d(0, 1, 0));
    EXPECT_EQ(session.states()[1].status, SurveyPointState::Status::skipped);
    EXPECT_EQ(session.states()[0].takes.size(), 2u);
}

}  // namespace
