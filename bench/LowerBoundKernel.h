// The least arithmetic a data cycle needs: for each of the eight stations exactly the
// sines, cosines, arctangents and 3x3 products of its pose transform, and nothing else (no
// unit conversion, calibration, encoding, comparison or storage). The cycle's cost divided
// by this kernel's is its overhead over its arithmetic.
#pragma once

#include <cstdint>

#include "tracker/Matrix4.h"

namespace bench {

constexpr uint32_t kKernelStations = 8;

// The 3x3 blocks and the offsets of the transmitter and sensor transforms, in double.
struct KernelFrames {
    double transmitter[3][3];
    double transmitterOffset[3];
    double sensor[3][3];
    double sensorOffset[3];
};

KernelFrames kernelFrames(const Matrix4& transmitterTransform, const Matrix4& sensorTransform);

// One station: x, y, z, azim, elev, roll in, the transformed pose out. It takes 6 sines,
// 6 cosines (the pose rotation before and after), two 3x3 matrix products (sensor, pose,
// transmitter), 3 atan2 and one square root (the angles), and two 3x3 matrix-vector
// products (the transmitter's turn of the position, the new orientation's turn of the
// sensor offset).
void lowerBoundStation(const KernelFrames& frames, const float in[6], float out[6]);

// All eight stations of one cycle.
void lowerBoundCycle(const KernelFrames& frames, const float (*in)[6], float (*out)[6]);

}  // namespace bench
