// Inputs of the benchmarks of the cycle's parts: a closed path of poses like a moving
// station's, and the transmitter and sensor transforms of the measured device's options.
#pragma once

#include <cstdint>

#include "tracker/Matrix4.h"
#include "tracker/TrackerPose.h"

namespace bench {

constexpr uint32_t kPathLength = 97;  // poses on the path, as the moving unit's period

// Pose i (0 to kPathLength - 1) of the path: feet and degrees.
TrackerPose pathPose(uint32_t i);

// The transforms that "transmitteroffset 0 6 0 feet", "transmitterrotation 0 1 0 90",
// "sensoroffset s 0 0 -10 cm" and "sensorrotation s 1 0 0 15" give.
Matrix4 transmitterTransform();
Matrix4 sensorTransform();

}  // namespace bench
