/*
 * Supplies fixed, repeatable inputs: a closed path of poses, whose six coordinates swing as sines
 * in three phases, and two constant frame transforms.
 */
#include "bench/BenchInputs.h"

#include <cmath>

#include "tracker/PoseTransform.h"

namespace bench {

TrackerPose pathPose(uint32_t i) {
    // The remainder closes the path and accepts an index past its end: 97 gives phase 0 again, so
    // runKernel can pass i + 11 * s unreduced.
    const double phase = 6.283185307179586 * static_cast<double>(i % kPathLength) / kPathLength;
    const double third = 6.283185307179586 / 3.0;
    TrackerPose pose;
    pose.x = static_cast<float>(1.5 + 1.0 * std::sin(phase));
    pose.y = static_cast<float>(4.9 + 0.7 * std::sin(phase + third));
    pose.z = static_cast<float>(-1.0 + 0.8 * std::sin(phase + 2 * third));
    pose.azim = static_cast<float>(30.0 + 40.0 * std::sin(phase));
    pose.elev = static_cast<float>(5.0 + 20.0 * std::sin(phase + third));
    pose.roll = static_cast<float>(-3.0 + 15.0 * std::sin(phase + 2 * third));
    return pose;
}

Matrix4 transmitterTransform() {
    return makeTransform(makeAxisAngleMatrix(0, 1, 0, 90), makeOffsetMatrix(0, 6, 0));
}

Matrix4 sensorTransform() {
    // 10 cm is 0.328084 feet.
    return makeTransform(makeAxisAngleMatrix(1, 0, 0, 15), makeOffsetMatrix(0, 0, -0.328084f));
}

}  // namespace bench
