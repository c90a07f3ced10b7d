#!/usr/bin/env python3
"""The room survey's whole road, through the installed trackhost, plug-in, simulator and
correction calibration library:

1. trackhost --survey against the simulated room (survey/room.txt), whose wand visits the
   27 surveyed points and presses its button 1 at each;
2. the printed transmitter lines, and then also the printed calibration line, pasted into
   the room's configuration in place of its own transmitter lines;
3. the simulated wand carried through a separate 125-point test grid, and the positions the
   device delivers there (read at the wand's presses) compared with the grid's.

As a test (the default) it checks the survey's goals on the test grid: corrected, an RMS
error of at most twice the noise floor and at least ten times below the error after
alignment alone, and the leave-one-out RMS trackhost printed within a factor of 2 of it. The
report must hold every point with all its samples.

With --frame joint it runs the road of --survey-frame joint instead: the printed transmitter
lines must be the simulated unit's frame within 0.1 degree and 0.05 inch, and the test grid,
through them and the correction written with them, must meet the same goals; a survey too
small for that fit is refused.

With --figures it prints the test grid's RMS and maximum error before alignment, after
alignment and after each correction fit the survey offers, and those of the joint frame
(docs/survey.md).
"""

import argparse
import json
import math
import os
import re
import signal
import subprocess
import sys

NOISE_INCHES = 0.02  # per axis, as survey/room.txt and room-test-grid.txt say
NOISE_FLOOR_INCHES = NOISE_INCHES * math.sqrt(3.0)  # RMS length of the noise of one sample
SURVEY_STATION = 2
TRACKER_RECORD = 2  # station 2 of stations 1 and 2
CONTROLLER_RECORD = 1
TEST_CYCLES = 125 * 8 + 20


class Road:
    def __init__(self, args):
        self.args = args
        self.cases = os.path.join(args.cases, "survey")
        os.makedirs(args.work, exist_ok=True)

    def seen(self, path):
        """A path as trackhost sees it (behind the drive letter under Wine)."""
        return self.args.drive + path

    def run(self, arguments, name, status=0):
        command = self.args.emulator + [self.args.host] + arguments
        done = subprocess.run(command, cwd=self.args.work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        out = done.stdout.decode("utf-8", "replace").replace("\r", "")
        with open(os.path.join(self.args.work, name + ".out"), "w") as log:
            log.write(out)
            log.write(done.stderr.decode("utf-8", "replace"))
        if done.returncode != status:
            sys.exit("FAIL: %s exited with %d, not %d:\n%s"
                     % (" ".join(command), done.returncode, status, out))
        return out

    def survey_arguments(self, scenario, points, report, correction):
        return ["--plain", "--sim", self.seen(scenario),
                self.seen(os.path.join(self.cases, "room.cfg")), "--survey", self.seen(points),
                "--survey-station", str(SURVEY_STATION), "--survey-samples", "20",
                "--survey-report", self.seen(report), "--survey-correction", self.seen(correction)]

    def survey(self, fit=None, scenario="room.txt", frame=None):
        """Runs the survey; the option lines, the printed figures and the report."""
        report = os.path.join(self.args.work, "survey-report.json")
        correction = os.path.join(self.args.work, "room-correction.txt")
        for stale in (report, correction):
            if os.path.exists(stale):
                os.remove(stale)
        arguments = self.survey_arguments(os.path.join(self.cases, scenario),
                                          os.path.join(self.cases, "room-points.txt"), report,
                                          correction)
        if fit:
            arguments += ["--survey-fit", fit]
        if frame:
            arguments += ["--survey-frame", frame]
        out = self.run(arguments, "-".join(["survey"] + [w for w in (fit, frame) if w]))
        lines = [line for line in out.splitlines()
                 if re.match(r"(transmitteroffset|transmitterrotationmatrix|calibration) ", line)]
        figures = {}
        for match in re.finditer(r"survey: ([^:\n]+): RMS ([0-9.]+) in, max ([0-9.]+) in"
                                 r"(?:, leave-one-out RMS ([0-9.]+) in)?\.", out):
            figures[match.group(1)] = [float(v) if v else None for v in match.groups()[1:]]
        with open(report) as file:
            parsed = json.load(file)
        return lines, figures, parsed, out

    def configuration(self, name, pasted):
        """room.cfg without its transmitter lines, the pasted lines after it."""
        with open(os.path.join(self.cases, "room.cfg")) as file:
            kept = [line for line in file.read().splitlines()
                    if not line.startswith("transmitter")]
        path = os.path.join(self.args.work, name + ".cfg")
        with open(path, "w") as file:
            file.write("\n".join(kept + pasted) + "\n")
        return path

    def test_grid(self, config, name):
        """The positions delivered at the test grid's points and the grid's own."""
        records = os.path.join(self.args.work, name + ".jsonl")
        self.run(["--plain", "--sim", self.seen(os.path.join(self.cases, "room-test-grid.txt")),
                  self.seen(config), "--cycles", str(TEST_CYCLES), "--format", "jsonl",
                  "--output", self.seen(records)], name)
        poses = {}
        pressed = {}
        with open(records) as file:
            for line in file:
                record = json.loads(line)
                if record["kind"] == "tracker" and record["record"] == TRACKER_RECORD:
                    poses[record["cycle"]] = (record["x"], record["y"], record["z"])
                if record["kind"] == "controller" and record["record"] == CONTROLLER_RECORD:
                    pressed[record["cycle"]] = 1 in record["buttons"]
        delivered = []
        down = False
        for cycle in sorted(pressed):
            if pressed[cycle] and not down:
                delivered.append(poses[cycle])
            down = pressed[cycle]
        truth = read_points(os.path.join(self.cases, "test-grid.txt"))
        if len(delivered) != len(truth):
            sys.exit("FAIL: %s: %d presses for %d test points" % (name, len(delivered), len(truth)))
        return delivered, truth


def read_points(path):
    points = []
    with open(path) as file:
        for line in file:
            words = line.split()
            if words and not words[0].startswith("#"):
                points.append(tuple(float(w) for w in words[1:4]))
    return points


def errors_inches(delivered, truth):
    lengths = [math.dist(d, t) * 12.0 for d, t in zip(delivered, truth)]
    rms = math.sqrt(sum(e * e for e in lengths) / len(lengths))
    return rms, max(lengths)


def expect(condition, message, failures):
    print(("ok:   " if condition else "FAIL: ") + message)
    if not condition:
        failures.append(message)


def refusals(road, failures):
    """Bad input is one clear message, and nothing is written but what it says it keeps."""
    work = road.args.work
    report = os.path.join(work, "refused-report.json")
    correction = os.path.join(work, "refused-correction.txt")
    room = os.path.join(road.cases, "room.txt")
    points = os.path.join(road.cases, "room-points.txt")

    def clean():
        for path in (report, correction):
            if os.path.exists(path):
                os.remove(path)

    bad = os.path.join(work, "bad-points.txt")
    with open(bad, "w") as file:
        file.write("# name x y z\nfloor-centre 0 0 0\ndoor 1 two 3\n")
    clean()
    out = road.run(road.survey_arguments(room, bad, report, correction), "refused-points", 3)
    expect(re.search(r"ERROR: .*bad-points\.txt line 3: ", out) is not None and
           not os.path.exists(report) and not os.path.exists(correction),
           "a malformed points file is refused naming its line, nothing written", failures)

    clean()
    arguments = road.survey_arguments(room, points, report, correction)
    arguments[arguments.index("--survey-station") + 1] = "3"
    out = road.run(arguments, "refused-station", 2)
    expect("ERROR: survey: station 3 is not active: the device delivers stations 1, 2" in out
           and not os.path.exists(report),
           "a station that is not active is refused, naming the active ones", failures)

    moving = os.path.join(work, "room-moving.txt")
    with open(room) as source, open(moving, "w") as file:
        for line in source:
            file.write(line.replace("room-points.txt", points) if line.startswith("survey ")
                       else line)
        file.write("motion 2 50 0.01 0.01 0.01 0 0 0\n")  # the hand never stands still
    clean()
    out = road.run(road.survey_arguments(moving, points, report, correction), "refused-moving",
                   1)
    with open(report) as file:
        kept = json.load(file)
    expect("ERROR: survey: the sensor never stood still at x-5-y0-z-5: 3 takes in a row" in out
           and kept["ending"] == "sensor never still" and len(kept["points"][0]["takes"]) == 3
           and not os.path.exists(correction)
           and re.search(r"^transmitteroffset ", out, re.MULTILINE) is None,
           "a sensor that never stands still ends the survey, its takes kept in the report",
           failures)

    if os.name == "posix" and not road.args.emulator:
        clean()
        command = [road.args.host] + road.survey_arguments(room, points, report, correction)
        process = subprocess.Popen(command, cwd=work, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        seen = b""
        for line in process.stdout:
            seen += line
            if b"survey: point 4 of 27" in line:
                process.send_signal(signal.SIGINT)
                break
        seen += process.stdout.read()
        status = process.wait()
        with open(report) as file:
            kept = json.load(file)
        expect(status == 130 and kept["ending"] == "interrupted" and
               [p["status"] for p in kept["points"][:4]] == ["taken"] * 3 + ["not taken"] and
               not os.path.exists(correction) and b"stop returned true." in seen,
               "Ctrl+C ends the survey after stop, keeping the points taken in the report",
               failures)


def expect_goals(road, lines, figures, report, name, failures):
    """The test grid through the printed lines meets the survey's goals; its figures."""
    aligned, truth = road.test_grid(road.configuration(name + "-aligned", lines[:2]),
                                    "test-grid-%s-aligned" % name)
    corrected, _ = road.test_grid(road.configuration(name + "-corrected", lines),
                                  "test-grid-%s-corrected" % name)
    alone = errors_inches(aligned, truth)
    both = errors_inches(corrected, truth)
    for stage, (rms, worst) in (("after alignment", alone),
                                ("after alignment and correction", both)):
        print("test grid %s, %s: RMS %.3f in, max %.3f in" % (name, stage, rms, worst))
    expect(both[0] <= 2 * NOISE_FLOOR_INCHES,
           "%s: corrected RMS %.4f in is at most twice the noise floor %.4f in"
           % (name, both[0], NOISE_FLOOR_INCHES), failures)
    expect(both[0] * 10 <= alone[0],
           "%s: corrected RMS %.4f in is at least 10 times below the aligned RMS %.4f in"
           % (name, both[0], alone[0]), failures)
    fit = report["correction"]["fit"]
    leave_one_out = figures[fit][2]
    expect(leave_one_out is not None and both[0] / 2 <= leave_one_out <= both[0] * 2,
           "%s: the printed leave-one-out RMS %s in of the %s is within a factor of 2 of the "
           "test grid's %.4f in" % (name, leave_one_out, fit, both[0]), failures)
    return alone, both


def test_joint(road):
    """--survey-frame joint: the transmitter lines are the unit's own frame, and with the
    correction written with them the test grid meets the default road's goals."""
    failures = []
    room = os.path.join(road.cases, "room.txt")
    lines, figures, report, out = road.survey(frame="joint")
    names = [line.split()[0] for line in lines]
    expect(names == ["transmitteroffset", "transmitterrotationmatrix", "calibration"],
           "the joint survey printed the two transmitter lines and the calibration line: %s"
           % names, failures)
    fit = report.get("correction", {}).get("fit")
    expect(report["alignment"].get("frame") == "joint" and
           fit == "polynomial of order 2 fitted with the alignment" and
           report["optionLines"] == lines and
           "frame: fitted together with the distortion (--survey-frame joint)" in out and
           "after alignment fitted with the distortion" in figures,
           "the report and the table say the frame was fitted with the distortion (%s)" % fit,
           failures)
    angle, offset = frame_errors(lines, room)
    print("joint frame against the simulated one: rotation off by %.4f degrees, offset off by "
          "%.4f in" % (angle, offset))
    expect(angle <= 0.1, "the joint rotation is %.4f degrees off, at most 0.1" % angle,
           failures)
    expect(offset <= 0.05, "the joint offset is %.4f in off, at most 0.05" % offset, failures)
    if len(names) == 3:
        expect_goals(road, lines, figures, report, "joint", failures)

    # Nine points through the room carry a rigid frame, but not a distortion fitted with it:
    # refused, with each fit's reason and the way out, and nothing to paste or apply.
    work = road.args.work
    few = os.path.join(work, "few-points.txt")
    with open(os.path.join(road.cases, "room-points.txt")) as source, open(few, "w") as file:
        file.write("".join([line for line in source if not line.startswith("#")][::2][:9]))
    scenario = os.path.join(work, "room-few.txt")
    with open(room) as source, open(scenario, "w") as file:
        for line in source:
            file.write(line.replace("room-points.txt", few) if line.startswith("survey ")
                       else line)
    report_path = os.path.join(work, "few-report.json")
    correction = os.path.join(work, "few-correction.txt")
    for stale in (report_path, correction):
        if os.path.exists(stale):
            os.remove(stale)
    out = road.run(road.survey_arguments(scenario, few, report_path, correction) +
                   ["--survey-frame", "joint"], "refused-joint", 1)
    with open(report_path) as file:
        kept = json.load(file)
    expect("ERROR: survey: no frame can be fitted together with the distortion: a polynomial "
           "of order 2 fitted with the alignment needs at least 10 points, 9 given: add points "
           "or use a lower order. Or leave out --survey-frame joint to fit the rigid frame "
           "alone." in out and
           re.search(r"^(transmitteroffset|calibration) ", out, re.MULTILINE) is None and
           not os.path.exists(correction) and "alignment" not in kept and
           kept["optionLines"] == [] and len(kept["problems"]) == 3,
           "a joint fit that nine points cannot carry is refused, nothing to paste", failures)
    if failures:
        sys.exit("FAIL: %d of the joint survey's checks missed" % len(failures))


def test(road):
    lines, figures, report, out = road.survey()
    failures = []
    names = [line.split()[0] for line in lines]
    expect(names == ["transmitteroffset", "transmitterrotationmatrix", "calibration"],
           "the survey printed the two transmitter lines and the calibration line: %s" % names,
           failures)
    expect(re.search(r"line 6 \(transmitteroffset\) is set aside for the survey", out) is not None
           and re.search(r"line 7 \(transmitterrotation\) is set aside", out) is not None,
           "the configuration's transmitter lines were set aside and named", failures)
    expect(report["ending"] == "complete" and len(report["points"]) == 27 and
           all(p["status"] == "taken" and len(p["takes"][-1]["samples"]) == 20
               for p in report["points"]),
           "the report holds the 27 points taken, each with its 20 samples", failures)
    expect(report["optionLines"] == lines, "the report holds the printed lines", failures)

    raw, truth = road.test_grid(road.configuration("raw", []), "test-grid-raw")
    before = errors_inches(raw, truth)
    print("test grid before alignment: RMS %.3f in, max %.3f in" % before)
    expect_goals(road, lines, figures, report, "rigid", failures)
    refusals(road, failures)
    if failures:
        sys.exit("FAIL: %d of the survey's checks missed" % len(failures))


def unit_frame(scenario):
    """The unitframe line of a scenario: its row-vector rotation and its offset (feet)."""
    with open(scenario) as file:
        for line in file:
            words = line.split()
            if words and words[0] == "unitframe":
                values = [float(w) for w in words[1:8]]
                break
    axis, angle, offset = values[0:3], math.radians(values[3]), values[4:7]
    n = math.sqrt(sum(a * a for a in axis))
    x, y, z = (a / n for a in axis)
    c, s, t = math.cos(angle), math.sin(angle), 1 - math.cos(angle)
    rotation = [[c + x * x * t, x * y * t + z * s, x * z * t - y * s],
                [x * y * t - z * s, c + y * y * t, y * z * t + x * s],
                [x * z * t + y * s, y * z * t - x * s, c + z * z * t]]
    return rotation, offset


def frame_errors(lines, scenario):
    """How far the printed transmitter lines are from the simulated frame: the angle of the
    rotation between them (degrees) and the distance of the offsets (inches)."""
    offset = [float(v) for v in lines[0].split()[1:4]]
    values = [float(v) for v in lines[1].split()[1:10]]
    printed = [values[0:3], values[3:6], values[6:9]]
    rotation, simulated = unit_frame(scenario)
    # Two rotations an angle a apart differ by 2 sqrt(2) sin(a / 2) in the Frobenius norm,
    # which keeps its precision for small angles (the trace's arccosine does not).
    difference = math.sqrt(sum((printed[i][k] - rotation[i][k]) ** 2
                               for i in range(3) for k in range(3)))
    angle = math.degrees(2 * math.asin(min(1.0, difference / (2 * math.sqrt(2)))))
    return angle, math.dist(offset, simulated) * 12.0


def figures(road):
    # The alignment alone in the room without its distortion, where nothing but the noise
    # keeps it from the simulated frame; and in the distorted room, where the rigid fit
    # takes the distortion's own turn and shift as far as they are rigid.
    clean = os.path.join(road.args.work, "room-without-distortion.txt")
    with open(os.path.join(road.cases, "room.txt")) as source, open(clean, "w") as file:
        for line in source:
            if line.startswith("survey "):
                line = line.replace("room-points.txt",
                                    os.path.join(road.cases, "room-points.txt"))
            if not line.startswith("distortion "):
                file.write(line)
    lines, _, _, _ = road.survey("poly2", clean)
    print("alignment without distortion: rotation off by %.4f degrees, offset off by %.4f in"
          % frame_errors(lines, clean))
    lines, _, _, _ = road.survey("poly2")
    print("alignment with distortion: rotation off by %.4f degrees, offset off by %.4f in"
          % frame_errors(lines, os.path.join(road.cases, "room.txt")))
    # The frame fitted together with the distortion (--survey-frame joint), in the distorted
    # room, and the test grid through its lines alone and with its correction.
    lines, printed, report, _ = road.survey("poly2", frame="joint")
    print("joint frame with distortion: rotation off by %.4f degrees, offset off by %.4f in"
          % frame_errors(lines, os.path.join(road.cases, "room.txt")))
    aligned, truth = road.test_grid(road.configuration("joint-aligned", lines[:2]),
                                    "test-grid-joint-aligned")
    corrected, _ = road.test_grid(road.configuration("joint-corrected", lines),
                                  "test-grid-joint-corrected")
    name = report["correction"]["fit"]
    print("| joint frame alone | %.3f | %.3f | %.3f |"
          % (errors_inches(aligned, truth)
             + (printed["after alignment fitted with the distortion"][2],)))
    print("| joint frame and the %s | %.3f | %.3f | %.3f |"
          % ((name,) + errors_inches(corrected, truth) + (printed[name][2],)))

    print("| Fit | RMS (in) | max (in) | leave-one-out RMS printed (in) |")
    print("|---|---|---|---|")
    shown_alignment = False
    for fit in road.args.fits:
        lines, printed, report, _ = road.survey(fit)
        if not shown_alignment:
            raw, truth = road.test_grid(road.configuration("raw", []), "test-grid-raw")
            aligned, _ = road.test_grid(road.configuration("aligned", lines[:2]),
                                        "test-grid-aligned")
            print("| before alignment | %.3f | %.3f | |" % errors_inches(raw, truth))
            print("| after alignment only | %.3f | %.3f | %.3f |"
                  % (errors_inches(aligned, truth) + (printed["after alignment"][2],)))
            shown_alignment = True
        if len(lines) < 3:
            print("| %s | (not written: %s) | | |" % (fit, "; ".join(report["problems"])))
            continue
        corrected, truth = road.test_grid(road.configuration("corrected-" + fit, lines),
                                          "test-grid-" + fit)
        name = report["correction"]["fit"]
        print("| after alignment and %s | %.3f | %.3f | %.3f |"
              % ((name,) + errors_inches(corrected, truth) + (printed[name][2],)))
    print("noise floor (RMS length of one sample's noise): %.4f in" % NOISE_FLOOR_INCHES)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True, help="the installed trackhost")
    parser.add_argument("--cases", required=True, help="tests/trackhost/e2e/cases")
    parser.add_argument("--work", required=True, help="a folder for the files of the runs")
    parser.add_argument("--drive", default="", help="drive letter the program sees paths behind")
    parser.add_argument("--emulator", default="", help="runs the host (Wine), if any")
    parser.add_argument("--figures", action="store_true", help="print the figures instead")
    parser.add_argument("--fits", nargs="*", default=["poly2", "poly3", "poly4", "grid"])
    parser.add_argument("--frame", choices=["rigid", "joint"], default="rigid",
                        help="the road of this --survey-frame (test only)")
    args = parser.parse_args()
    args.emulator = [args.emulator] if args.emulator else []
    road = Road(args)
    if args.figures:
        figures(road)
    elif args.frame == "joint":
        test_joint(road)
    else:
        test(road)


if __name__ == "__main__":
    main()
