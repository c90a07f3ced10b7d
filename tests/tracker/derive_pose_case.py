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
Run: python3 derive_pose_case.py (tests/trackhost/e2e/check_expected_records.py imports
host_pose for the end-to-end records).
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


def host_pose(position, angles, tx_axis=None, tx_angle=0.0, tx_offset=(0.0, 0.0, 0.0),
              sn_axis=None, sn_angle=0.0, sn_offset=(0.0, 0.0, 0.0),
              translation=(0.0, 0.0, 0.0)):
    """The host's pose (x, y, z, azim, elev, roll) of a pose through the transmitter and
    sensor frames; an axis of None is no rotation."""
    Tt = rodrigues(tx_axis, tx_angle) if tx_axis else rodrigues([0, 1, 0], 0.0)
    Ts = rodrigues(sn_axis, sn_angle) if sn_axis else rodrigues([0, 1, 0], 0.0)
    C = mul(mul(Tt, orientation(*angles)), Ts)

    out_azim = f32(math.atan2(C[0][2], C[2][2]) * RAD)
    out_elev = f32(math.atan2(-C[1][2], math.hypot(C[0][2], C[2][2])) * RAD)
    out_roll = f32(math.atan2(C[1][0], C[1][1]) * RAD)

    # Read-back check: the angles must rebuild C (up to the constants' rounding).
    rebuilt = orientation(out_azim, out_elev, out_roll)
    assert max(abs(rebuilt[i][j] - C[i][j]) for i in range(3) for j in range(3)) < 1e-5

    turned_offset = apply(rebuilt, sn_offset)
    moved = apply(Tt, position)
    out_pos = [f32(moved[i] + tx_offset[i] + turned_offset[i] + translation[i]) for i in range(3)]
    return out_pos + [out_azim, out_elev, out_roll]


def main():
    # The case: every input is exactly representable in single precision.
    pose = host_pose([0.5, 1.0, -1.5], (20.0, 10.0, -35.0),
                     tx_axis=[0.0, 1.0, 0.0], tx_angle=30.0, tx_offset=[1.0, -2.0, 0.5],
                     sn_axis=[1.0, 0.0, 1.0], sn_angle=45.0, sn_offset=[0.25, -0.125, 0.375],
                     translation=[0.0625, 0.125, -0.25])
    for name, value in zip(("x   ", "y   ", "z   ", "azim", "elev", "roll"), pose):
        print("%s %.6f" % (name, value))


if __name__ == "__main__":
    main()
