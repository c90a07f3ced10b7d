// The transmitter lines of a fit, read by the device's own tracker option parser and applied
// by its own pose road (stationHostPose): the device must then deliver the surveyed
// positions, and orientations turned by the fitted rotation.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <string>
#include <vector>

#include "DeviceSettings.h"
#include "survey/RigidFit.h"
#include "survey/TransmitterLines.h"

namespace {

using Eigen::AngleAxisd;
using Eigen::Matrix3d;
using Eigen::Vector3d;
using survey::LengthUnit;
using surveytest::DeviceSettings;
using surveytest::positionOf;
using surveytest::sampleFor;

constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) { return degrees * kPi / 180; }

// A pose's rotation: azimuth about y, then elevation about x, then roll about z (column
// vectors, sensor to frame).
Matrix3d poseRotation(double azim, double elev, double roll) {
    return (AngleAxisd(radians(azim), Vector3d::UnitY()) *
            AngleAxisd(radians(elev), Vector3d::UnitX()) *
            AngleAxisd(radians(roll), Vector3d::UnitZ()))
        .toRotationMatrix();
}

TEST(TransmitterLines, TheDeviceDeliversTheSurveyedPositionsAndTurnedAngles) {
    struct LineCase {
        const char* name;
        Matrix3d rotation;
        Vector3d offsetFeet;
        double scale;
        LengthUnit unit;
        bool withScale;
    };
    const LineCase cases[] = {
        {"20 degrees about y, feet", AngleAxisd(radians(20), Vector3d::UnitY()).toRotationMatrix(),
         Vector3d(1.25, -0.5, 3), 1, LengthUnit::Feet, false},
        {"oblique turn, offset in cm",
         AngleAxisd(radians(-125), Vector3d(1, -2, 0.5).normalized()).toRotationMatrix(),
         Vector3d(-4, 7.5, 0.3), 1, LengthUnit::Centimetres, false},
        {"tilted, offset in inches",
         AngleAxisd(radians(8), Vector3d(1, 0, 1).normalized()).toRotationMatrix(),
         Vector3d(0.1, 9, -2), 1, LengthUnit::Inches, false},
        {"scaled by 1.03, offset in meters",
         AngleAxisd(radians(75), Vector3d(0, 1, 0.2).normalized()).toRotationMatrix(),
         Vector3d(2, 1, -1), 1.03, LengthUnit::Metres, true},
    };
    const Vector3d angles[] = {{0, 0, 0}, {30, -20, 10}, {-170, 60, 95}, {90, 0, 0}};
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A 3 x 3 x 3 grid in a 10 x 8 x 10 ft room, and the unit's samples of it.
        std::vector<Vector3d> host;
        std::vector<StationSample> samples;
        std::vector<Vector3d> measured;
        for (int i = 0; i < 27; ++i) {
            host.emplace_back(-5 + 5 * (i % 3), 4 * ((i / 3) % 3), -5 + 5 * (i / 9));
            const Vector3d unit = c.rotation.transpose() * (host.back() - c.offsetFeet) / c.scale;
            samples.push_back(sampleFor(unit, angles[i % 4]));
            measured.push_back(positionOf(unitPoseInFeet(samples.back(), true)));
        }
        const survey::RigidFit fit = survey::fitRigid(measured, host, {c.withScale});
        ASSERT_TRUE(fit.good) << fit.problem;
        const survey::TransmitterLines lines = survey::transmitterLines(fit, c.unit);
        SCOPED_TRACE(lines.offsetLine + "\n" + lines.rotationLine);
        const DeviceSettings device({lines.offsetLine, lines.rotationLine});
        ASSERT_TRUE(device.parsed);
        ASSERT_TRUE(device.config.consumed(0) && device.config.consumed(1));

        for (size_t i = 0; i < samples.size(); ++i) {
            const TrackerPose delivered = device.hostPose(samples[i]);
            EXPECT_LT((positionOf(delivered) - host[i]).norm(), 2e-5) << "point " << i;
            const TrackerPose unitPose = unitPoseInFeet(samples[i], true);
            const Matrix3d expected =
                fit.rotation * poseRotation(unitPose.azim, unitPose.elev, unitPose.roll);
            const Matrix3d got = poseRotation(delivered.azim, delivered.elev, delivered.roll);
            EXPECT_LT(AngleAxisd(expected.transpose() * got).angle(), radians(1e-3))
                << "point " << i;
        }
    }
}

TEST(TransmitterLines, AnOffsetWhoseValuesSumToZeroIsNotLost) {
    // The device takes an offset line summing to exactly 0 for "no offset"; such an offset
    // is written a float's step away, and the device then applies it.
    struct ZeroSumCase {
        Vector3d offsetFeet;
        LengthUnit unit;
    };
    const ZeroSumCase cases[] = {
        {Vector3d(1, -1, 0), LengthUnit::Feet},
        {Vector3d(0.5, 0.25, -0.75), LengthUnit::Feet},
        {Vector3d(3, -1, -2), LengthUnit::Inches},
    };
    for (const ZeroSumCase& c : cases) {
        survey::RigidFit fit;
        fit.good = true;
        fit.offsetFeet = c.offsetFeet;
        const survey::TransmitterLines lines = survey::transmitterLines(fit, c.unit);
        SCOPED_TRACE(lines.offsetLine);
        const DeviceSettings device({lines.offsetLine, lines.rotationLine});
        ASSERT_TRUE(device.parsed);
        EXPECT_TRUE(device.settings.transmitterOffsetSet);
        const TrackerPose delivered = device.hostPose(sampleFor(Vector3d(1, 2, 3), {0, 0, 0}));
        EXPECT_LT((positionOf(delivered) - (Vector3d(1, 2, 3) + c.offsetFeet)).norm(), 1e-5);
    }
}

TEST(TransmitterLines, WritesTheDeviceSyntax) {
    survey::RigidFit fit;
    fit.good = true;
    fit.rotation = AngleAxisd(radians(90), Vector3d::UnitZ()).toRotationMatrix();
    fit.offsetFeet = Vector3d(1.5, -2, 0.125);
    const survey::TransmitterLines feet = survey::transmitterLines(fit);
    EXPECT_EQ(feet.offsetLine, "transmitteroffset 1.5 -2 0.125");
    // The matrix is the rotation transposed: x goes to y, so row 0 is (0, 1, 0).
    EXPECT_EQ(feet.rotationLine, "transmitterrotationmatrix 0 1 0 -1 0 0 0 0 1");
    EXPECT_EQ(survey::transmitterLines(fit, LengthUnit::Inches).offsetLine,
              "transmitteroffset 18 -24 1.5 inches");
}

}  // namespace
