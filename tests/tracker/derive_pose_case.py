#!/usr/bin/env python3
"""Derivation of the expected values of the combined pose-transform case in
PoseTransformTest.cpp, in pure Python and independent of the C++ code's layout.

Rotations are built here with Rodrigues' formula acting on column vectors and composed
as physical rotations (no row-vector matrices, no closed-form Euler table):

  host orientation C = Tt * O * Ts
    Tt  transmitter rotation (axis, angle), right-hand rule
    O   pose orientation Ry(azim) * Rx(elev) * Rz(roll), from elementary rotations
    Ts  sensor rotation (axis, angle)
  host position = Tt * p + transmitter offset + C' * sensor offset + translation
    C'  the orientation rebuilt from the output angles

The angles are read back from C by its definition: C * ez = (sin a cos e, -sin e,
cos a cos e) and the y row of C gives (cos e sin r, cos e cos r).

Degrees and radians are converted with the device's single-precision constants
0.01745329 and 57.295776 (both one unit in the last place below the exact values).
Run: python3 derive_pose_case.py
"""
import math
import struct


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


DEG = f32(0.01745329)
RAD = f32(57.295776)


def rodrigues(axis, degrees):
    n = math.sqrt(sum(a * a for a in axis))
    k = [a / n for a in axis]
    th = degrees * DEG
    c, s = math.cos(th), math.sin(th)

    def rotate(v):
        cross = [k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]]
        dot = sum(k[i] * v[i] for i in range(3))
        return [v[i] * c + cross[i] * s + k[i] * dot * (1 - c) for i in range(3)]

    # Columns are the images of the unit vectors; stored as rows of a column-vector matrix.
    cols = [rotate(e) for e in ([1, 0, 0], [0, 1, 0], [0, 0, 1])]
    return [[cols[j][i] for j in range(3)] for i in range(3)]


def mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def apply(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


def orientation(azim, elev, roll):
    return mul(mul(rodrigues([0, 1, 0], azim), rodrigues([1, 0, 0], elev)),
               rodrigues([0, 0, 1], roll))


# The case: every input is exactly representable in single precision.
position = [0.5, 1.0, -1.5]
azim, elev, roll = 20.0, 10.0, -35.0
tx_axis, tx_angle, tx_offset = [0.0, 1.0, 0.0], 30.0, [1.0, -2.0, 0.5]
sn_axis, sn_angle, sn_offset = [1.0, 0.0, 1.0], 45.0, [0.25, -0.125, 0.375]
translation = [0.0625, 0.125, -0.25]

Tt = rodrigues(tx_axis, tx_angle)
Ts = rodrigues(sn_axis, sn_angle)
C = mul(mul(Tt, orientation(azim, elev, roll)), Ts)

out_azim = f32(math.atan2(C[0][2], C[2][2]) * RAD)
out_elev = f32(math.atan2(-C[1][2], math.hypot(C[0][2], C[2][2])) * RAD)
out_roll = f32(math.atan2(C[1][0], C[1][1]) * RAD)

# Read-back check: the angles must rebuild C (up to the constants' rounding).
rebuilt = orientation(out_azim, out_elev, out_roll)
assert max(abs(rebuilt[i][j] - C[i][j]) for i in range(3) for j in range(3)) < 1e-5

turned_offset = apply(rebuilt, sn_offset)
moved = apply(Tt, position)
out_pos = [f32(moved[i] + tx_offset[i] + turned_offset[i] + translation[i]) for i in range(3)]

print("x    %.6f" % out_pos[0])
print("y    %.6f" % out_pos[1])
print("z    %.6f" % out_pos[2])
print("azim %.6f" % out_azim)
print("elev %.6f" % out_elev)
print("roll %.6f" % out_roll)
