/*
 * Computes transformed station poses with bare double arithmetic. kernelFrames unpacks the two
 * transforms once, and lowerBoundCycle then runs lowerBoundStation for each station on those
 * shared, read-only frames. A station's new angles are worked out first, because its position
 * depends on the orientation they describe.
 */
#include "bench/LowerBoundKernel.h"

#include <cmath>

#include "tracker/PoseTransform.h"

namespace bench {

namespace {

constexpr double kToRadians = static_cast<double>(kDegreesToRadians);
constexpr double kToDegrees = static_cast<double>(kRadiansToDegrees);

// Ry(a) * Rx(e) * Rz(r) from the three angles in degrees: three sines, three cosines.
void rotation(const double degrees[3], double m[3][3]) {
    const double a = degrees[0] * kToRadians, e = degrees[1] * kToRadians,
                 r = degrees[2] * kToRadians;
    const double ca = std::cos(a), sa = std::sin(a);
    const double ce = std::cos(e), se = std::sin(e);
    const double cr = std::cos(r), sr = std::sin(r);
    m[0][0] = ca * cr + sa * se * sr;
    m[0][1] = sa * se * cr - ca * sr;
    m[0][2] = sa * ce;
    m[1][0] = ce * sr;
    m[1][1] = ce * cr;
    m[1][2] = -se;
    m[2][0] = ca * se * sr - sa * cr;
    m[2][1] = sa * sr + ca * se * cr;
    m[2][2] = ca * ce;
}

}  // namespace

KernelFrames kernelFrames(const Matrix4& transmitterTransform, const Matrix4& sensorTransform) {
    KernelFrames frames{};
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t j = 0; j < 3; ++j) {
            frames.transmitter[i][j] = transmitterTransform.at(i, j);
            frames.sensor[i][j] = sensorTransform.at(i, j);
        }
        // Row 3 holds the translation, as points are row vectors multiplied from the left.
        frames.transmitterOffset[i] = transmitterTransform.at(3, i);
        frames.sensorOffset[i] = sensorTransform.at(3, i);
    }
    return frames;
}

void lowerBoundStation(const KernelFrames& f, const float in[6], float out[6]) {
    const double angles[3] = {in[3], in[4], in[5]};
    double r[3][3];
    rotation(angles, r);

    // A = R^T * Mt, then T = Ms * A.
    double a[3][3], t[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            a[i][j] = r[0][i] * f.transmitter[0][j] + r[1][i] * f.transmitter[1][j] +
                      r[2][i] * f.transmitter[2][j];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            t[i][j] =
                f.sensor[i][0] * a[0][j] + f.sensor[i][1] * a[1][j] + f.sensor[i][2] * a[2][j];
        }
    }
    // T has the transposed layout of rotation(), so its row 2 is (sin a * cos e, -sin e, cos a *
    // cos e). With azimuth 30 and elevation 0, atan2(0.5, 0.866) gives 30 back. The square root is
    // never negative, which keeps elevation within -90 to 90.
    const float azim = static_cast<float>(std::atan2(t[2][0], t[2][2]) * kToDegrees);
    const float elev = static_cast<float>(
        std::atan2(-t[2][1], std::sqrt(t[2][0] * t[2][0] + t[2][2] * t[2][2])) * kToDegrees);
    const float roll = static_cast<float>(std::atan2(t[0][1], t[1][1]) * kToDegrees);

    // Built from the angles already rounded to float, so the sensor offset is turned by exactly
    // the orientation that is output.
    const double turned[3] = {azim, elev, roll};
    double r2[3][3];
    rotation(turned, r2);
    // in and out must not overlap: out[0] is written while in[0] is still needed for the other two
    // axes. For the offset, a turned azimuth of 90 with no elevation or roll takes (0, 0, -0.328)
    // to (-0.328, 0, 0).
    for (int j = 0; j < 3; ++j) {
        const double moved = in[0] * f.transmitter[0][j] + in[1] * f.transmitter[1][j] +
                             in[2] * f.transmitter[2][j] + f.transmitterOffset[j];
        const double offset = r2[j][0] * f.sensorOffset[0] + r2[j][1] * f.sensorOffset[1] +
                              r2[j][2] * f.sensorOffset[2];
        out[j] = static_cast<float>(moved + offset);
    }
    out[3] = azim;
    out[4] = elev;
    out[5] = roll;
}

void lowerBoundCycle(const KernelFrames& frames, const float (*in)[6], float (*out)[6]) {
    for (uint32_t s = 0; s < kKernelStations; ++s) lowerBoundStation(frames, in[s], out[s]);
}

}  // namespace bench
