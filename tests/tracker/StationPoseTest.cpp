// The host pose of one station, from hand-made samples: the unit's axes or the CAVE axes in
// feet, then calibration, fixed position and frames, in that order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TrackerTestSupport.h"
#include "tracker/StationPose.h"

namespace {

StationSample sampleAt(float x, float y, float z, float azim, float elev, float roll) {
    StationSample sample;
    sample.positionMetres[0] = x;
    sample.positionMetres[1] = y;
    sample.positionMetres[2] = z;
    sample.anglesDegrees[0] = azim;
    sample.anglesDegrees[1] = elev;
    sample.anglesDegrees[2] = roll;
    return sample;
}

void expectPose(const TrackerPose& actual, const TrackerPose& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.azim, expected.azim);
    EXPECT_FLOAT_EQ(actual.elev, expected.elev);
    EXPECT_FLOAT_EQ(actual.roll, expected.roll);
}

// A wrong axis, sign or factor shows in one of the six values.
TEST(UnitPoseInFeet, UnitAxesAndCaveAxes) {
    const StationSample sample = sampleAt(1, 2, 3, 10, 20, 30);
    const float foot = 3.28084f;
    expectPose(unitPoseInFeet(sample, false), {foot, 2 * foot, 3 * foot, 10, 20, 30});
    expectPose(unitPoseInFeet(sample, true), {2 * foot, -3 * foot, -foot, -10, 20, -30});
}

// The factor is applied in double precision, so 1 m gives the double product rounded once.
TEST(UnitPoseInFeet, FeetAreTheDoubleProductRoundedOnce) {
    const float metres = 0.1f;
    const float expected =
        static_cast<float>(static_cast<double>(kFeetPerMetre) * static_cast<double>(metres));
    EXPECT_EQ(unitPoseInFeet(sampleAt(metres, 0, 0, 0, 0, 0), false).x, expected);
}

class StationHostPose : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(settings.allocateTrackers(8)); }

    TrackerPose poseOf(const StationSample& sample, const float* fixed = nullptr) {
        TrackerPose pose = {};
        EXPECT_TRUE(stationHostPose(sample, settings, *settings.tracker(1), fixed, pose));
        return pose;
    }

    CMessageH printer = quietPrinter();
    CTraCommonH settings{&printer};
};

TEST_F(StationHostPose, WithoutFramesThePoseIsTheUnitPose) {
    const StationSample sample = sampleAt(0.5f, -1, 2, 170, -80, 5);
    expectPose(poseOf(sample), unitPoseInFeet(sample, false));
    settings.caveCoordinates = true;
    expectPose(poseOf(sample), unitPoseInFeet(sample, true));
}

// The fixed position replaces the measured one before the frames move it.
TEST_F(StationHostPose, FixedPositionComesBeforeTheTransmitterOffset) {
    const float fixed[3] = {1.5f, 0, -3};
    expectPose(poseOf(sampleAt(9, 9, 9, 10, 20, 30), fixed), {1.5f, 0, -3, 10, 20, 30});
    settings.setTransmitterOffset(makeOffsetMatrix(1, 2, 3));
    const TrackerPose moved = poseOf(sampleAt(9, 9, 9, 0, 0, 0), fixed);
    EXPECT_NEAR(moved.x, 2.5f, 1e-5f);
    EXPECT_NEAR(moved.y, 2.0f, 1e-5f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-5f);
}

// Each frame flag alone turns the transform on: a sensor translation of the row is added.
TEST_F(StationHostPose, SensorTranslationOfTheRowIsAdded) {
    const float translation[3] = {0, 0.5f, 0};
    ASSERT_TRUE(settings.setTracker(1, 1, nullptr, nullptr, translation));
    const TrackerPose pose = poseOf(sampleAt(0, 0, 0, 0, 0, 0));
    EXPECT_NEAR(pose.y, 0.5f, 1e-6f);
    TrackerPose other = {};
    ASSERT_TRUE(stationHostPose(sampleAt(0, 0, 0, 0, 0, 0), settings, *settings.tracker(2), nullptr,
                                other));
    EXPECT_EQ(other.y, 0.0f) << "another row's translation is not applied";
}

// The calibration library sees the pose in feet before the fixed position replaces x.
TEST_F(StationHostPose, CalibrationActsBeforeTheFixedPosition) {
    settings.calib = new CCalibH(TRACK_CALIB_TEST_LIBRARY, &printer);  // owned by settings
    ASSERT_TRUE(settings.calib->isLoaded());
    ASSERT_TRUE(settings.calib->init(nullptr, 0));
    const TrackerPose calibrated = poseOf(sampleAt(1, 0, 0, 0, 0, 0));
    EXPECT_FLOAT_EQ(calibrated.x, 3.28084f + 1.0f);  // the library adds one foot
    EXPECT_FLOAT_EQ(calibrated.roll, 42.0f);         // and sets the roll
    const float fixed[3] = {7, 8, 9};
    const TrackerPose pinned = poseOf(sampleAt(1, 0, 0, 0, 0, 0), fixed);
    EXPECT_EQ(pinned.x, 7.0f);
    EXPECT_FLOAT_EQ(pinned.roll, 42.0f);
}

// A library without calib_evaluate: the pose cannot be calibrated, and the caller is told.
TEST_F(StationHostPose, FailingCalibrationGivesFalse) {
    settings.calib = new CCalibH(TRACK_CALIB_EMPTY_LIBRARY, &printer);
    TrackerPose pose = {};
    captureOutput([&] {
        EXPECT_FALSE(stationHostPose(sampleAt(1, 2, 3, 0, 0, 0), settings, *settings.tracker(1),
                                     nullptr, pose));
    });
}

}  // namespace
