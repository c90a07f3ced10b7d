/*
 * Converts a tracker pose between frames by way of rotation matrices. transformPose first has
 * transformOrientation replace the angles, then rebuilds a rotation from those new angles to turn
 * the sensor offset, and finally sums the moved position, the turned offset and the optional
 * translation. Angles are turned into a matrix in one place and read back with the matching atan2
 * formulas, so the two must change together.
 */
#include "tracker/PoseTransform.h"

#include <cmath>

namespace {

// Widened from the float constants, so the double arithmetic keeps their exact values; double
// literals for pi/180 would shift the results.
constexpr double kToRadians = static_cast<double>(kDegreesToRadians);
constexpr double kToDegrees = static_cast<double>(kRadiansToDegrees);

// Element m[row][column] is meant for column vectors, the opposite of Matrix4, which is why its
// transpose is used when the two are multiplied.
struct Rotation3 {
    double m[3][3];
};

// The pose rotation Ry(azim) * Rx(elev) * Rz(roll) for column vectors: it maps vectors of
// the sensor frame into the frame in which the pose is given.
Rotation3 poseRotation(const TrackerPose& pose) {
    const double a = static_cast<double>(pose.azim) * kToRadians;
    const double e = static_cast<double>(pose.elev) * kToRadians;
    const double r = static_cast<double>(pose.roll) * kToRadians;
    const double ca = std::cos(a), sa = std::sin(a);
    const double ce = std::cos(e), se = std::sin(e);
    const double cr = std::cos(r), sr = std::sin(r);
    Rotation3 rotation = {{
        {ca * cr + sa * se * sr, sa * se * cr - ca * sr, sa * ce},
        {ce * sr, ce * cr, -se},
        {ca * se * sr - sa * cr, sa * sr + ca * se * cr, ca * ce},
    }};
    return rotation;
}

double element(const Matrix4& matrix, uint32_t row, uint32_t column) {
    return static_cast<double>(matrix.at(row, column));
}

}  // namespace

void transformOrientation(TrackerPose& pose, const Matrix4& transmitterTransform,
                          const Matrix4& sensorTransform) {
    const Rotation3 rotation = poseRotation(pose);
    // T = Ms * R^T * Mt over the 3x3 blocks: in row-vector terms the sensor rotation acts
    // first, then the pose's rotation, then the transmitter's.
    double t[3][3];
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (uint32_t k = 0; k < 3; ++k) {
                for (uint32_t l = 0; l < 3; ++l) {
                    // The swapped indexes [l][k] read the pose rotation transposed, turning it
                    // into row-vector form without a separate matrix.
                    sum += element(sensorTransform, i, k) * rotation.m[l][k] *
                           element(transmitterTransform, l, j);
                }
            }
            t[i][j] = sum;
        }
    }
    // With identity matrices t is the transposed pose rotation: t[2][0] is sin(azim) * cos(elev)
    // and t[2][2] is cos(azim) * cos(elev), so their ratio gives back azim.
    const double azim = std::atan2(t[2][0], t[2][2]) * kToDegrees;
    // The square root is never negative, so elev stays within about -90 to 90. An input elev of
    // 100 with azim and roll 0 comes back as about 80 with azim and roll near 180.
    const double elev =
        std::atan2(-t[2][1], std::sqrt(t[2][0] * t[2][0] + t[2][2] * t[2][2])) * kToDegrees;
    // Both arguments carry the factor cos(elev), as do those of azim. Near an elev of 90 or -90
    // they approach 0, and azim and roll can no longer be told apart reliably.
    const double roll = std::atan2(t[0][1], t[1][1]) * kToDegrees;
    pose.azim = static_cast<float>(azim);
    pose.elev = static_cast<float>(elev);
    pose.roll = static_cast<float>(roll);
}

void transformPose(TrackerPose& pose, const Matrix4* transmitterTransform,
                   const Matrix4* sensorTransform, const float* translation) {
    if (transmitterTransform == nullptr || sensorTransform == nullptr) {
        return;
    }
    const Matrix4& mt = *transmitterTransform;
    const Matrix4& ms = *sensorTransform;
    const double position[3] = {static_cast<double>(pose.x), static_cast<double>(pose.y),
                                static_cast<double>(pose.z)};

    // Must run before poseRotation below, which reads the angles this call overwrites.
    transformOrientation(pose, mt, ms);
    // The sensor offset is a vector in the sensor's frame; the new orientation turns it.
    const Rotation3 rotation = poseRotation(pose);
    const double sensorOffset[3] = {element(ms, 3, 0), element(ms, 3, 1), element(ms, 3, 2)};

    double result[3];
    for (uint32_t j = 0; j < 3; ++j) {
        // Column j of the transmitter transform gives output axis j, and its row 3 adds the
        // translation.
        double value = position[0] * element(mt, 0, j) + position[1] * element(mt, 1, j) +
                       position[2] * element(mt, 2, j) + element(mt, 3, j);
        for (uint32_t k = 0; k < 3; ++k) {
            // For example, azim 90 with elev and roll 0 turns a sensor offset of (0, 0, 1) into
            // about (1, 0, 0).
            value += rotation.m[j][k] * sensorOffset[k];
        }
        if (translation != nullptr) {
            value += static_cast<double>(translation[j]);
        }
        result[j] = value;
    }
    pose.x = static_cast<float>(result[0]);
    pose.y = static_cast<float>(result[1]);
    pose.z = static_cast<float>(result[2]);
}

Matrix4 makeAxisAngleMatrix(float ax, float ay, float az, float angleDegrees) {
    const double dx = static_cast<double>(ax);
    const double dy = static_cast<double>(ay);
    const double dz = static_cast<double>(az);
    const double n = std::sqrt(dx * dx + dy * dy + dz * dz);
    double x = 0.0, y = 0.0, z = 0.0, c = 1.0, s = 0.0;
    if (n != 0.0) {  // a zero axis means no rotation, whatever the angle
        x = dx / n;
        y = dy / n;
        z = dz / n;
        const double angle = static_cast<double>(angleDegrees) * kToRadians;
        c = std::cos(angle);
        s = std::sin(angle);
    }
    // For 90 degrees about z, c is about 0 and s and t about 1, so row 0 becomes (0, 1, 0): the x
    // axis turns to y. The zero-axis defaults give t = 0 and the identity.
    const double t = 1.0 - c;
    const double values[9] = {
        c + x * x * t,     x * y * t + z * s, x * z * t - y * s, x * y * t - z * s, c + y * y * t,
        y * z * t + x * s, x * z * t + y * s, y * z * t - x * s, c + z * z * t,
    };
    float stored[9];
    for (int i = 0; i < 9; ++i) {
        stored[i] = static_cast<float>(values[i]);
    }
    return makeRotationMatrix(stored);
}
