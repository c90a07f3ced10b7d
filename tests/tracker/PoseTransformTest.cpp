// The pose transform: transmitter and sensor frames, sensor offset and translation, and
// the axis-angle rotation builder.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "TrackerTestSupport.h"
#include "tracker/PoseTransform.h"

namespace {

// Sends poses through transformPose and checks all six values to 1e-4. A row of kPoseCases gives
// each frame as an axis, an angle and an offset; Frame::transform turns these into a matrix, and
// the parameterised test transforms a copy of the row's pose in place and compares it. The
// remaining tests cover what the table does not: null matrices, orientation without position, the
// rotation builder alone and the exact bits of the angle constants.
constexpr float kTolerance = 1e-4f;  // feet and degrees; allows for the inexact constants

struct Frame {
    float axis[3];
    float angle;
    float offset[3];

    // Rotation goes first and offset second. A zero axis yields the identity rotation whatever the
    // angle, so a frame may carry an offset alone.
    Matrix4 transform() const {
        return makeTransform(makeAxisAngleMatrix(axis[0], axis[1], axis[2], angle),
                             makeOffsetMatrix(offset[0], offset[1], offset[2]));
    }
};

// Gives an identity matrix, not an absent one: transformPose still does its full work, which is
// why azim 400 comes back as 40 in AnglesComeBackNormalised.
constexpr Frame kNoFrame = {{0, 0, 0}, 0, {0, 0, 0}};

struct PoseCase {
    const char* name;
    TrackerPose in;
    Frame transmitter;
    Frame sensor;
    float translation[3];
    TrackerPose expected;
};

// Test names show the case name rather than its bytes.
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

void expectPoseNear(const TrackerPose& actual, const TrackerPose& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
    EXPECT_NEAR(actual.azim, expected.azim, kTolerance);
    EXPECT_NEAR(actual.elev, expected.elev, kTolerance);
    EXPECT_NEAR(actual.roll, expected.roll, kTolerance);
}

// The angles turn by the right-hand rule. A quarter turn about y takes x to -z, so a transmitter
// turned that way moves (1, 0, 0) to (0, 0, -1) and brings azim from 0 to 90. A sensor offset (0,
// 0, -1) follows the pose's own angles: azim 90 carries it to (-1, 0, 0), elev 90 to (0, 1, 0).
const PoseCase kPoseCases[] = {
    {"IdentityKeepsThePose",
     {1, 2, 3, 10, 20, 30},
     kNoFrame,
     kNoFrame,
     {0, 0, 0},
     {1, 2, 3, 10, 20, 30}},
    {"TransmitterOffsetMovesOnlyThePosition",
     {1, 1, 1, 0, 0, 0},
     {{0, 0, 0}, 0, {1, 2, 3}},
     kNoFrame,
     {0, 0, 0},
     {2, 3, 4, 0, 0, 0}},
    {"TransmitterRotationAboutY",
     {1, 0, 0, 0, 0, 0},
     {{0, 1, 0}, 90, {0, 0, 0}},
     kNoFrame,
     {0, 0, 0},
     {0, 0, -1, 90, 0, 0}},
    {"SensorOffsetTurnedByAzimuth",
     {0, 0, 0, 90, 0, 0},
     kNoFrame,
     {{0, 0, 0}, 0, {0, 0, -1}},
     {0, 0, 0},
     {-1, 0, 0, 90, 0, 0}},
    {"SensorOffsetTurnedByElevation",
     {0, 0, 0, 0, 90, 0},
     kNoFrame,
     {{0, 0, 0}, 0, {0, 0, -1}},
     {0, 0, 0},
     {0, 1, 0, 0, 90, 0}},
    {"SensorRotationAboutZGivesRoll",
     {0, 0, 0, 0, 0, 0},
     kNoFrame,
     {{0, 0, 1}, 90, {0, 0, 0}},
     {0, 0, 0},
     {0, 0, 0, 0, 0, 90}},
    {"SensorRotationAboutXGivesElevation",
     {0, 0, 0, 0, 0, 0},
     kNoFrame,
     {{1, 0, 0}, 90, {0, 0, 0}},
     {0, 0, 0},
     {0, 0, 0, 0, 90, 0}},
    {"TranslationIsAddedUnchanged",
     {1, 2, 3, 10, 20, 30},
     kNoFrame,
     kNoFrame,
     {0.5f, 0.5f, 0.5f},
     {1.5f, 2.5f, 3.5f, 10, 20, 30}},
    {"AnglesComeBackNormalised",
     {0, 0, 0, 400, 0, 0},
     kNoFrame,
     kNoFrame,
     {0, 0, 0},
     {0, 0, 0, 40, 0, 0}},
    // Every part at once; the expected values are worked out by derive_pose_case.py beside
    // this file from physical rotations (Rodrigues' formula), so a transposed matrix or a
    // swapped order of the frames fails here.
    {"AllFramesCombined",
     {0.5f, 1.0f, -1.5f, 20, 10, -35},
     {{0, 1, 0}, 30, {1, -2, 0.5f}},
     {{1, 0, 1}, 45, {0.25f, -0.125f, 0.375f}},
     {0.0625f, 0.125f, -0.25f},
     {1.044325f, -1.234669f, -1.289066f, 37.538067f, 39.367622f, -7.747356f}},
};

class PoseTransform : public testing::TestWithParam<PoseCase> {};

TEST_P(PoseTransform, GivesTheExpectedPose) {
    const PoseCase& c = GetParam();
    const Matrix4 transmitter = c.transmitter.transform();
    const Matrix4 sensor = c.sensor.transform();
    TrackerPose pose = c.in;
    transformPose(pose, &transmitter, &sensor, c.translation);
    expectPoseNear(pose, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PoseTransform, testing::ValuesIn(kPoseCases),
                         [](const testing::TestParamInfo<PoseCase>& info) {
                             // Becomes part of the test's name, so a case name must be unique and
                             // hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(PoseTransformEdges, AbsentMatrixLeavesEverythingUnchanged) {
    const Matrix4 identity = kIdentityMatrix;
    const float translation[3] = {1, 1, 1};
    const TrackerPose original = {1, 2, 3, 400, 20, 30};  // a transform would give azim 40
    for (int absent = 0; absent < 2; ++absent) {
        SCOPED_TRACE(absent == 0 ? "no transmitter" : "no sensor");
        TrackerPose pose = original;
        transformPose(pose, absent == 0 ? nullptr : &identity, absent == 1 ? nullptr : &identity,
                      translation);
        // Compared byte for byte: azim must still be 400, and the translation of 1 must not have
        // been added either.
        EXPECT_EQ(std::memcmp(&pose, &original, sizeof pose), 0);
    }
}

TEST(PoseTransformEdges, OrientationAloneKeepsThePosition) {
    // The offset 5, 6, 7 is there to be ignored; it would show in x, y and z if
    // transformOrientation used it.
    const Matrix4 transmitter =
        makeTransform(makeAxisAngleMatrix(0, 1, 0, 90), makeOffsetMatrix(5, 6, 7));
    TrackerPose pose = {1, 2, 3, 0, 0, 0};
    transformOrientation(pose, transmitter, kIdentityMatrix);
    expectPoseNear(pose, {1, 2, 3, 90, 0, 0});
}

TEST(AxisAngleMatrix, TurnsRowVectorsByTheRightHandRule) {
    // (0, 0, 1) by 90: x goes to y. (1, 1, 1) by 120: x to y, y to z, z to x.
    expectMatrixNear(makeAxisAngleMatrix(0, 0, 1, 90),
                     {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}}, kTolerance);
    expectMatrixNear(makeAxisAngleMatrix(1, 1, 1, 120),
                     {{0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}}, kTolerance);
}

TEST(AxisAngleMatrix, ZeroAxisIsIdentityAndTheAxisLengthDoesNotMatter) {
    expectMatrixNear(makeAxisAngleMatrix(0, 0, 0, 45),
                     {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}}, 0.0f);
    // The length of the axis drops out, so (0, 0, 2) turns by the same 30 degrees as (0, 0, 1).
    expectMatrixNear(makeAxisAngleMatrix(0, 0, 2, 30), makeAxisAngleMatrix(0, 0, 1, 30), 1e-7f);
}

TEST(AngleConstants, AreTheDevicesSinglePrecisionValues) {
    // memcpy reads the bits without breaking the aliasing rules. A constant one step away in the
    // last place would pass a tolerance but fails here.
    uint32_t toRadians = 0;
    uint32_t toDegrees = 0;
    std::memcpy(&toRadians, &kDegreesToRadians, sizeof toRadians);
    std::memcpy(&toDegrees, &kRadiansToDegrees, sizeof toDegrees);
    EXPECT_EQ(toRadians, 0x3C8EFA34u);
    EXPECT_EQ(toDegrees, 0x42652EE0u);
}

}  // namespace
