// 4x4 single-precision matrices applied to row vectors (a point p becomes p * M), so rows
// 0 to 2 hold the images of the x, y and z axes and row 3 holds a translation.
#pragma once

#include <cstdint>

struct Matrix4 {
    float m[16];  // element [r][c] at index 4r + c

    float& at(uint32_t row, uint32_t column) { return m[4 * row + column]; }
    float at(uint32_t row, uint32_t column) const { return m[4 * row + column]; }
};

static_assert(sizeof(Matrix4) == 16 * sizeof(float), "Matrix4 is sixteen packed floats");

constexpr Matrix4 kZeroMatrix = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr Matrix4 kIdentityMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// All sixteen elements 0; false only when matrix is null.
bool setZero(Matrix4* matrix);
// 1 on the diagonal, 0 elsewhere; false only when matrix is null.
bool setIdentity(Matrix4* matrix);

// Offset kind: x, y, z at [0][3], [1][3], [2][3]; every other element 0, the diagonal too.
Matrix4 makeOffsetMatrix(float x, float y, float z);
// Rotation kind: nine values in row order into the upper-left 3x3 block; 0 elsewhere,
// [3][3] included.
Matrix4 makeRotationMatrix(const float values[9]);
// Transform kind: rows 0 to 2 copied from rotation (all four columns), row 3 =
// (offset[0][3], offset[1][3], offset[2][3], 1).
Matrix4 makeTransform(const Matrix4& rotation, const Matrix4& offset);
