// The arithmetic that turns a sensor pose relative to the transmitter into the pose of the
// tracked point in the host's frame. Double precision inside, single precision stored.
#pragma once

#include "tracker/Matrix4.h"
#include "tracker/TrackerPose.h"

// Both constants are one unit in the last place below the single-precision pi/180 and
// 180/pi; hosts have always seen poses computed with these exact values, so 90 degrees
// round-trips to 89.99998.
constexpr float kDegreesToRadians = 0.01745329f;  // 0x3C8EFA34
constexpr float kRadiansToDegrees = 57.295776f;   // 0x42652EE0

// Replaces azim, elev and roll: the sensor rotation first, then the pose's own rotation,
// then the transmitter's (row-vector order). The position is not touched.
void transformOrientation(TrackerPose& pose, const Matrix4& transmitterTransform,
                          const Matrix4& sensorTransform);

// Replaces all six fields: the position is rotated and moved by the transmitter transform,
// the sensor offset (row 3 of the sensor transform) is turned by the new orientation and
// added, then translation (three floats; null counts as zero) is added. If either matrix is
// null the pose is left unchanged.
void transformPose(TrackerPose& pose, const Matrix4* transmitterTransform,
                   const Matrix4* sensorTransform, const float* translation);

// Rotation (rotation kind, 0 at [3][3]) by angleDegrees about the axis (ax, ay, az), by the
// right-hand rule for row vectors. A zero axis gives the 3x3 identity.
Matrix4 makeAxisAngleMatrix(float ax, float ay, float az, float angleDegrees);
