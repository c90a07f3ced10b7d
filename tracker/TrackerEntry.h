// One row of the tracker look-up table: one per real tracker (station), numbered from 1.
#pragma once

#include <cstdint>

#include "tracker/Matrix4.h"

struct TrackerEntry {
    uint32_t outputId = 0;                      // 1-based output tracker; 0: not output
    Matrix4 sensorOffset = kZeroMatrix;         // offset kind, in the sensor's own frame (feet)
    Matrix4 sensorRotation = kIdentityMatrix;   // rotation kind
    Matrix4 sensorTransform = kIdentityMatrix;  // makeTransform(sensorRotation, sensorOffset)
    float sensorTranslation[3] = {0, 0, 0};     // x, y, z added to the transformed position (feet)
    bool sensorOffsetSet = false;
    bool sensorRotationSet = false;
    bool sensorTranslationSet = false;
};
