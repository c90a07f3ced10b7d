// The figures of a survey: per-point errors, RMS, maximum and the leave-one-out RMS, which
// must come from fits that did not see the point.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <vector>

#include "survey/SurveyErrors.h"

namespace {

using Eigen::Vector3d;
using Points = std::vector<Vector3d>;

TEST(SurveyErrors, BeforeAlignmentComparesTheMeasuredPositionsAsTheyAre) {
    const Points host = {Vector3d(0, 0, 0), Vector3d(1, 0, 0), Vector3d(0, 2, 0)};
    const Points unit = {Vector3d(0.3, 0.4, 0), Vector3d(1, 0, 0), Vector3d(0, 2, 1.2)};
    const survey::ErrorFigures figures = survey::errorsBeforeAlignment(unit, host);
    EXPECT_EQ(figures.errorFeet[0], Vector3d(0.3, 0.4, 0));
    EXPECT_EQ(figures.lengthFeet, (std::vector<double>{0.5, 0, 1.2}));
    EXPECT_DOUBLE_EQ(figures.rmsFeet, std::sqrt((0.25 + 1.44) / 3));
    EXPECT_DOUBLE_EQ(figures.maxFeet, 1.2);
    EXPECT_DOUBLE_EQ(figures.leaveOneOutRmsFeet, figures.rmsFeet);
}

TEST(SurveyErrors, LeaveOneOutFitsWithoutThePointItMeasures) {
    // A fit that learns one shift, the mean of host - unit: left out, point i is judged by
    // the mean of the others' shifts, which a hand calculation gives.
    const survey::FitAndDeliver meanShift = [](const Points& unit, const Points& host,
                                               const Points& query) {
        Vector3d shift = Vector3d::Zero();
        for (size_t i = 0; i < unit.size(); ++i) shift += (host[i] - unit[i]) / double(unit.size());
        Points delivered;
        for (const Vector3d& q : query) delivered.push_back(q + shift);
        return delivered;
    };
    const Points unit(4, Vector3d::Zero());
    const Points host = {Vector3d(1, 0, 0), Vector3d(2, 0, 0), Vector3d(3, 0, 0),
                         Vector3d(6, 0, 0)};
    const survey::ErrorFigures figures = survey::errorsOfFit(unit, host, meanShift);
    // All points: shift 3, errors 2, 1, 0, 3.
    EXPECT_EQ(figures.lengthFeet, (std::vector<double>{2, 1, 0, 3}));
    // Without point 1: shift (2+3+6)/3 = 11/3, error 8/3; then 7/3 (shift 10/3), 1/3 (shift
    // 3) and 4 (shift 2).
    ASSERT_TRUE(figures.leaveOneOutKnown);
    const std::vector<double> expected = {8.0 / 3, 4.0 / 3, 0, 4};
    ASSERT_EQ(figures.leaveOneOutLengthFeet.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(figures.leaveOneOutLengthFeet[i], expected[i], 1e-12);
    EXPECT_NEAR(figures.leaveOneOutRmsFeet, std::sqrt((64.0 / 9 + 16.0 / 9 + 0 + 16) / 4), 1e-12);
}

TEST(SurveyErrors, AlignmentFiguresAreZeroOnExactPointsAndUnknownWithTooFewToLeaveOneOut) {
    const Eigen::Matrix3d turn =
        Eigen::AngleAxisd(0.3, Vector3d(1, 2, 3).normalized()).toRotationMatrix();
    Points host = {Vector3d(0, 0, 0), Vector3d(4, 0, 0), Vector3d(0, 5, 0), Vector3d(0, 0, 6),
                   Vector3d(3, 3, 3)};
    Points unit;
    for (const Vector3d& p : host) unit.push_back(turn * p + Vector3d(1, 1, 1));

    const survey::ErrorFigures exact = survey::errorsAfterAlignment(unit, host);
    ASSERT_TRUE(exact.leaveOneOutKnown);
    EXPECT_LT(exact.maxFeet, 1e-9);
    EXPECT_LT(exact.leaveOneOutRmsFeet, 1e-9);

    // One point 0.1 ft off: the fit of all points spreads it, the fit without it does not,
    // so that point's leave-one-out error is its whole 0.1 ft and above its own error.
    unit[4] += Vector3d(0.1, 0, 0);
    const survey::ErrorFigures moved = survey::errorsAfterAlignment(unit, host);
    ASSERT_TRUE(moved.leaveOneOutKnown);
    EXPECT_LT(moved.lengthFeet[4], 0.1);
    EXPECT_NEAR(moved.leaveOneOutLengthFeet[4], 0.1, 1e-9);
    EXPECT_GT(moved.leaveOneOutRmsFeet, moved.rmsFeet);

    // Three points fit a frame, but two left cannot.
    host.resize(3);
    unit.resize(3);
    const survey::ErrorFigures three = survey::errorsAfterAlignment(unit, host);
    EXPECT_EQ(three.lengthFeet.size(), 3u);
    EXPECT_FALSE(three.leaveOneOutKnown);
    EXPECT_TRUE(three.leaveOneOutLengthFeet.empty());
}

}  // namespace
