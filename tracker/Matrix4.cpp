/*
 * Fills and combines the matrix kinds that the tracker settings use. Rotation and offset matrices
 * are built separately, each zero outside its own part, and makeTransform merges them into one
 * row-vector transform.
 */
#include "tracker/Matrix4.h"

bool setZero(Matrix4* matrix) {
    if (matrix == nullptr) {
        return false;
    }
    *matrix = kZeroMatrix;
    return true;
}

bool setIdentity(Matrix4* matrix) {
    if (matrix == nullptr) {
        return false;
    }
    *matrix = kIdentityMatrix;
    return true;
}

Matrix4 makeOffsetMatrix(float x, float y, float z) {
    Matrix4 offset = kZeroMatrix;
    offset.at(0, 3) = x;
    offset.at(1, 3) = y;
    offset.at(2, 3) = z;
    return offset;
}

Matrix4 makeRotationMatrix(const float values[9]) {
    Matrix4 rotation = kZeroMatrix;
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 3; ++c) {
            // Values 0 to 2 fill row 0; for example values[5] lands at [1][2].
            rotation.at(r, c) = values[3 * r + c];
        }
    }
    return rotation;
}

Matrix4 makeTransform(const Matrix4& rotation, const Matrix4& offset) {
    Matrix4 transform = rotation;
    // The offset kind keeps its vector in column 3; a transform carries it in row 3.
    transform.at(3, 0) = offset.at(0, 3);
    transform.at(3, 1) = offset.at(1, 3);
    transform.at(3, 2) = offset.at(2, 3);
    // A matrix from makeRotationMatrix has 0 at [3][3], so the 1 is set here explicitly.
    transform.at(3, 3) = 1.0f;
    return transform;
}
