#!/usr/bin/env python3
"""Checks the records in the end-to-end expected files against values derived here,
independently of the C++ code, so that the expected files (written by the code itself
with TRACK_E2E_UPDATE=1) are anchored to something else.

Every record of the examples' runs is derived from the scenario and the configuration by
the rules the documentation states: the simulator's motion (sim/README.md: component i of
a station at sample n is still_i + amplitude_i * sin(2 pi (n mod P) / P + i * 2 pi / 3), the
angles taking i = 0, 1, 2 as the position does), press patterns and analog sweep; metres
to feet and the CAVE axes; the sample calibration library (scale, offset, angle offsets);
a fixed position; the transmitter and sensor frames through tests/tracker/
derive_pose_case.py (rotations by Rodrigues' formula, composed as physical rotations);
the wand's normalisation and scaling polynomial. Cycle 1 reads sample 0, unless configure
polled the unit first (the heading reset reads sample 0 and turns the azimuth of sample 1
to 0).

The three records worked by hand in README.md are asserted too, with the tolerance of the
hand calculation.

Tolerances: the plain table shows 4 decimals of feet and 3 of degrees, the CSV and JSON
Lines 5; a record is encoded in fixed point of 0.00001 (truncated) from single-precision
arithmetic. A value must lie within 0.6 units of its last printed digit (plain), or within
2e-5 ft and 5e-5 degrees (CSV, JSON Lines: 1e-5 of the fixed point, 5e-6 of the rounding
and a few float steps, which near 180 degrees are 1.5e-5 each); valuators within 0.0015
(fixed point 0.001, 3 decimals).

Run: python3 check_expected_records.py EXPECTED_DIR  (exit 0 when every record agrees)
"""
import json
import math
import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tracker"))
from derive_pose_case import host_pose  # noqa: E402


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


FEET = f32(3.28084)
TWO_PI = 6.283185307179586


# --- The simulated unit --------------------------------------------------------------

class Station:
    def __init__(self, still, angles, period=0, position_amplitude=(0, 0, 0),
                 angle_amplitude=(0, 0, 0), wand=False):
        self.still, self.angles = still, angles
        self.period = period
        self.position_amplitude, self.angle_amplitude = position_amplitude, angle_amplitude
        self.wand = wand  # press 1 100 20, press 2 150 30, sweep 256


def raw_sample(station, n, heading_offset=0.0):
    """Position (m) and angles (degrees) of the station at sample n, as floats."""
    position, angles = [], []
    for i in range(3):
        p, a = station.still[i], station.angles[i]
        if station.period > 0:
            phase = TWO_PI * (n % station.period) / station.period + i * (TWO_PI / 3)
            p += station.position_amplitude[i] * math.sin(phase)
            a += station.angle_amplitude[i] * math.sin(phase)
        position.append(f32(p))
        angles.append(f32(a))
    azim = math.fmod(angles[0] - heading_offset + 180.0, 360.0)
    if azim < 0:
        azim += 360.0
    angles[0] = f32(azim - 180.0)
    return position, angles


def wand_sample(n):
    """Buttons pressed (1 to 8) and the two analog values of a wand at sample n."""
    pressed = [b for b, (period, length) in ((1, (100, 20)), (2, (150, 30))) if n % period < length]
    period, half = 256, 128
    t = n % period
    rising = t * 255 // half if t <= half else (period - t) * 255 // (period - half)
    return pressed, (rising, 255 - rising)


# --- The device ------------------------------------------------------------------------

def feet_pose(position, angles, cave):
    if cave:
        xyz = [FEET * position[1], -FEET * position[2], -FEET * position[0]]
        return [f32(v) for v in xyz], [-angles[0], angles[1], -angles[2]]
    return [f32(FEET * v) for v in position], list(angles)


def normalised(m):
    m = min(max(m, 0), 255)
    return (m - 127) / 128.0 if m > 127 else (m - 127) / 127.0


def polynomial(coefficients, x):
    a, b, c, d = coefficients
    return a * x ** 3 + b * x ** 2 + c * x + d


# --- The three examples ----------------------------------------------------------------

IS900_CAVE_WAND = {
    "stations": {
        1: Station((0.5, 0.0, -1.7), (0, 0, 0), 600, (0.05, 0.05, 0.02), (20, 5, 3)),
        2: Station((0.2, 0.25, -1.1), (30, -20, 0), 400, (0.30, 0.20, 0.15), (60, 20, 15),
                   wand=True),
    },
    "cave": True,
    "scale": (0.5, 0, 0.5, 0),
}

FRAMES_CALIBRATION = {
    "stations": {
        1: Station((0.0, -0.6, 0.3), (0, 0, 0), 500, (0.10, 0.05, 0.02), (30, 5, 5)),
        2: Station((0.3, -0.9, -0.4), (45, -10, 0), 350, (0.25, 0.25, 0.10), (50, 25, 10)),
    },
    "cave": False,
    "calibration": {"scale": 1.02, "offset": (0, 0, -0.1), "angles": (-2, 0, 0)},
    "transmitter": {"axis": [0, 1, 0], "angle": 180.0, "offset": [0, 8, 0]},
    "sensors": {
        1: {"offset": [0, 0, -12 * 0.0328084], "axis": [1, 0, 0], "angle": 10.0},
        2: {"offset": [0, 0, -6 / 12.0], "translation": [0, 0.5, 0]},
    },
}

ICUBE2_HEAD = {
    "stations": {1: Station((0, 0, 0), (25, 0, 0), 300, (0, 0, 0), (40, 10, 5))},
    "cave": False,
    "fixed": {1: (0.0, 5.5, 0.0)},
    "heading_reset": True,
}


def derive_tracker(example, station_number, cycle):
    station = example["stations"][station_number]
    n = cycle - 1
    heading = 0.0
    if example.get("heading_reset"):
        # configure's poll reads sample 0; the reset makes the azimuth of sample 1 read 0.
        n = cycle
        heading = raw_sample(station, 1)[1][0]
    position, angles = raw_sample(station, n, heading)
    xyz, angles = feet_pose(position, angles, example["cave"])
    calibration = example.get("calibration")
    if calibration:
        xyz = [f32(calibration["scale"] * v + calibration["offset"][k]) for k, v in enumerate(xyz)]
        angles = [f32(a + calibration["angles"][k]) for k, a in enumerate(angles)]
    if station_number in example.get("fixed", {}):
        xyz = list(example["fixed"][station_number])
    transmitter = example.get("transmitter")
    sensor = example.get("sensors", {}).get(station_number)
    if transmitter or sensor:
        transmitter = transmitter or {}
        sensor = sensor or {}
        return host_pose(xyz, angles,
                         tx_axis=transmitter.get("axis"), tx_angle=transmitter.get("angle", 0.0),
                         tx_offset=transmitter.get("offset", (0, 0, 0)),
                         sn_axis=sensor.get("axis"), sn_angle=sensor.get("angle", 0.0),
                         sn_offset=sensor.get("offset", (0, 0, 0)),
                         translation=sensor.get("translation", (0, 0, 0)))
    return xyz + angles


def derive_controller(example, station_number, cycle):
    n = cycle - 1
    pressed, analog = wand_sample(n)
    return [polynomial(example["scale"], normalised(m)) for m in analog], pressed


# --- Reading the expected files ----------------------------------------------------------

PLAIN_TRACKER = re.compile(r"^\s+(\d+)\s+tracker (\d+)((?:\s+-?\d+\.\d+){6})$")
PLAIN_CONTROLLER = re.compile(r"^\s+(\d+)\s+controller (\d+)\s+valuators((?:\s+-?\d+\.\d+)*)"
                              r"\s+buttons((?: \d+)*)$")


def plain_records(path):
    trackers, controllers = {}, {}
    with open(path) as text:
        for line in text:
            line = line.rstrip("\n")
            match = PLAIN_TRACKER.match(line)
            if match:
                trackers[(int(match[1]), int(match[2]))] = [float(v) for v in match[3].split()]
                continue
            match = PLAIN_CONTROLLER.match(line)
            if match:
                controllers[(int(match[1]), int(match[2]))] = (
                    [float(v) for v in match[3].split()], [int(b) for b in match[4].split()])
    return trackers, controllers


def csv_records(path):
    trackers = {}
    with open(path) as text:
        header = text.readline().strip().split(",")
        for line in text:
            row = dict(zip(header, line.strip().split(",")))
            if row["kind"] == "tracker":
                trackers[(int(row["cycle"]), int(row["record"]))] = [
                    float(row[k]) for k in ("x", "y", "z", "azim", "elev", "roll")]
    return trackers


def jsonl_records(path):
    trackers, controllers = {}, {}
    with open(path) as text:
        for line in text:
            if not line.startswith("{"):
                continue
            record = json.loads(line.replace("<TIME>", "0"))
            key = (record["cycle"], record["record"])
            if record["kind"] == "tracker":
                trackers[key] = [record[k] for k in ("x", "y", "z", "azim", "elev", "roll")]
            else:
                controllers[key] = (record["valuators"], record["buttons"])
    return trackers, controllers


# --- Comparing -----------------------------------------------------------------------------

PLAIN_TOLERANCE = [0.6e-4] * 3 + [0.6e-3] * 3
FINE_TOLERANCE = [2e-5] * 3 + [5e-5] * 3
VALUATOR_TOLERANCE = 0.0015
NAMES = ("x", "y", "z", "azim", "elev", "roll")

failures = []
checked = 0


def expect_close(what, actual, expected, tolerances, source="derived"):
    """actual: the expected file's values; expected: the derivation's (or README.md's)."""
    global checked
    checked += 1
    for name, a, e, tolerance in zip(NAMES, actual, expected, tolerances):
        difference = abs(a - e)
        if name == "azim":
            difference = min(difference, 360.0 - difference)
        if difference > tolerance:
            failures.append("%s %s: the file has %.6f, %s %.6f (differs by %.6f, tolerance %g)"
                            % (what, name, a, source, e, difference, tolerance))


def expect_controller(what, actual, valuators, pressed):
    global checked
    checked += 1
    actual_valuators, actual_pressed = actual
    if len(actual_valuators) != len(valuators):
        failures.append("%s: the file has %d valuators, derived %d"
                        % (what, len(actual_valuators), len(valuators)))
    for k, (a, e) in enumerate(zip(actual_valuators, valuators)):
        if abs(a - e) > VALUATOR_TOLERANCE:
            failures.append("%s valuator %d: the file has %.4f, derived %.4f" % (what, k + 1, a, e))
    if list(actual_pressed) != pressed:
        failures.append("%s buttons: the file has %s, derived %s" % (what, actual_pressed, pressed))


def check_trackers(name, records, example, record_of_station, cycles, tolerances):
    for cycle in range(1, cycles + 1):
        for station, record in record_of_station.items():
            what = "%s cycle %d tracker %d" % (name, cycle, record)
            if (cycle, record) not in records:
                failures.append(what + ": not in the expected file")
                continue
            expect_close(what, records[(cycle, record)], derive_tracker(example, station, cycle),
                         tolerances)


def check_controllers(name, records, example, record_of_station, cycles):
    for cycle in range(1, cycles + 1):
        for station, record in record_of_station.items():
            what = "%s cycle %d controller %d" % (name, cycle, record)
            if (cycle, record) not in records:
                failures.append(what + ": not in the expected file")
                continue
            valuators, pressed = derive_controller(example, station, cycle)
            expect_controller(what, records[(cycle, record)], valuators, pressed)


def main():
    global checked
    if len(sys.argv) != 2:
        sys.exit("usage: check_expected_records.py EXPECTED_DIR")
    folder = sys.argv[1]

    def path(name):
        return os.path.join(folder, name)

    trackers, controllers = plain_records(path("example.is900-cave-wand.txt"))
    check_trackers("is900-cave-wand", trackers, IS900_CAVE_WAND, {1: 1, 2: 2}, 4, PLAIN_TOLERANCE)
    check_controllers("is900-cave-wand", controllers, IS900_CAVE_WAND, {2: 1}, 4)
    # The hand-worked record of README.md, to the hand calculation's 4 digits.
    expect_close("README is900-cave-wand cycle 1 tracker 1", trackers.get((1, 1), [0] * 6),
                 [0.1421, 5.6342, -1.6404, 0.0, 4.330, 2.598], PLAIN_TOLERANCE, "README.md")
    expect_controller("README is900-cave-wand cycle 1 controller 1",
                      controllers.get((1, 1), ([], [])), [-1.0, 1.0], [1, 2])

    # The host's own 2 tracker and 1 controller records come first.
    trackers, controllers = jsonl_records(path("jsonl-existing-records.txt"))
    check_trackers("jsonl-existing-records", trackers, IS900_CAVE_WAND, {1: 3, 2: 4}, 2,
                   FINE_TOLERANCE)
    check_controllers("jsonl-existing-records", controllers, IS900_CAVE_WAND, {2: 2}, 2)

    trackers, _ = plain_records(path("example.frames-calibration.txt"))
    check_trackers("frames-calibration", trackers, FRAMES_CALIBRATION, {1: 1, 2: 2}, 4,
                   PLAIN_TOLERANCE)
    trackers = csv_records(path("frames.csv"))
    check_trackers("frames.csv", trackers, FRAMES_CALIBRATION, {1: 1, 2: 2}, 3, FINE_TOLERANCE)
    # README.md's hand calculation, which carried 5 or 6 digits through its steps.
    expect_close("README frames-calibration cycle 1 tracker 2", trackers.get((1, 2), [0] * 6),
                 [-0.66997, 6.31365, 2.08653, -137.0, 11.651, -8.660], [1e-4] * 3 + [1e-3] * 3,
                 "README.md")

    trackers, _ = plain_records(path("example.icube2-head.txt"))
    check_trackers("icube2-head", trackers, ICUBE2_HEAD, {1: 1}, 4, PLAIN_TOLERANCE)
    expect_close("README icube2-head cycle 1 tracker 1 (azimuth 0, fixed position)",
                 trackers.get((1, 1), [0] * 6)[:4], [0.0, 5.5, 0.0, 0.0], PLAIN_TOLERANCE,
                 "README.md")

    # tsv is csv with tabs between the columns: the same run in both formats.
    with open(path("csv-on-standard-output.txt")) as csv_file, \
            open(path("tsv-on-standard-output.txt")) as tsv_file:
        csv_lines, tsv_lines = csv_file.read().splitlines(), tsv_file.read().splitlines()
    checked += 1
    if not csv_lines or [line.replace(",", "\t") for line in csv_lines] != tsv_lines:
        failures.append("tsv-on-standard-output.txt is not csv-on-standard-output.txt with "
                        "tabs for commas")

    for failure in failures:
        print("FAILED: " + failure)
    print("%d records compared with their derivation, %d disagree" % (checked, len(failures)))
    sys.exit(1 if failures or checked == 0 else 0)


if __name__ == "__main__":
    main()
