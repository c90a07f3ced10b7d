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

// The factor is the float 3.28084 (bits 0x4051F948, 3.2808399200439453125), applied in
// double precision and rounded once to a float. The expected values were worked out apart
// from the code: the exact product of that factor and the float of each length, rounded to
// the nearest float. With the decimal 3.28084 as a double factor 1.7 m and 123.456 m would
// round to the neighbouring float.
TEST(UnitPoseInFeet, FeetAreTheDoubleProductRoundedOnce) {
    struct Case {
        float metres;
        float feet;
    };
    const Case cases[] = {
        {0.1f, 0x1.4ff54p-2f},       // 0.32808399200439453
        {1.0f, 0x1.a3f29p+1f},       // 3.2808399200439453
        {1.7f, 0x1.64f494p+2f},      // 5.577427864074707
        {-0.25f, -0x1.a3f29p-1f},    // -0.8202099800109863
        {123.456f, 0x1.950a14p+8f},  // 405.03936767578125
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(unitPoseInFeet(sampleAt(c.metres, 0, 0, 0, 0, 0), false).x, c.feet);
        EXPECT_EQ(unitPoseInFeet(sampleAt(0, 0, c.metres, 0, 0, 0), true).y, -c.feet);
    }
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

// 0.5, -1 and 2 m are the factor 3.2808399200439453 (the float 3.28084) times a power of
// two, so their feet are exact; the CAVE axes exchange and negate them.
TEST_F(StationHostPose, WithoutFramesThePoseIsTheUnitPose) {
    const StationSample sample = sampleAt(0.5f, -1, 2, 170, -80, 5);
    const float foot = 0x1.a3f29p+1f;  // 3.2808399200439453
    expectPose(poseOf(sample), {foot / 2, -foot, 2 * foot, 170, -80, 5});
    settings.caveCoordinates = true;
    expectPose(poseOf(sample), {-foot, -2 * foot, -foot / 2, -170, -80, -5});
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
