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

With --figures it prints the test grid's RMS and maximum error before alignment, after
alignment and after each correction fit the survey offers (docs/survey.md).
"""

import argparse
import json
import math
import os
import re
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

    def run(self, arguments, name):
        command = self.args.emulator + [self.args.host] + arguments
        done = subprocess.run(command, cwd=self.args.work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        out = done.stdout.decode("utf-8", "replace").replace("\r", "")
        with open(os.path.join(self.args.work, name + ".out"), "w") as log:
            log.write(out)
            log.write(done.stderr.decode("utf-8", "replace"))
        if done.returncode != 0:
            sys.exit("FAIL: %s exited with %d:\n%s" % (" ".join(command), done.returncode, out))
        return out

    def survey(self, fit=None):
        """Runs the survey; the option lines, the printed figures and the report."""
        report = os.path.join(self.args.work, "survey-report.json")
        correction = os.path.join(self.args.work, "room-correction.txt")
        for stale in (report, correction):
            if os.path.exists(stale):
                os.remove(stale)
        arguments = ["--plain", "--sim", self.seen(os.path.join(self.cases, "room.txt")),
                     self.seen(os.path.join(self.cases, "room.cfg")),
                     "--survey", self.seen(os.path.join(self.cases, "room-points.txt")),
                     "--survey-station", str(SURVEY_STATION), "--survey-samples", "20",
                     "--survey-report", self.seen(report),
                     "--survey-correction", self.seen(correction)]
        if fit:
            arguments += ["--survey-fit", fit]
        out = self.run(arguments, "survey" + ("-" + fit if fit else ""))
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
    aligned, _ = road.test_grid(road.configuration("aligned", lines[:2]), "test-grid-aligned")
    corrected, _ = road.test_grid(road.configuration("corrected", lines), "test-grid-corrected")
    before = errors_inches(raw, truth)
    alone = errors_inches(aligned, truth)
    both = errors_inches(corrected, truth)
    for name, (rms, worst) in (("before alignment", before), ("after alignment", alone),
                               ("after alignment and correction", both)):
        print("test grid %s: RMS %.3f in, max %.3f in" % (name, rms, worst))
    expect(both[0] <= 2 * NOISE_FLOOR_INCHES,
           "corrected RMS %.4f in is at most twice the noise floor %.4f in"
           % (both[0], NOISE_FLOOR_INCHES), failures)
    expect(both[0] * 10 <= alone[0],
           "corrected RMS %.4f in is at least 10 times below the aligned RMS %.4f in"
           % (both[0], alone[0]), failures)
    fit = report["correction"]["fit"]
    leave_one_out = figures[fit][2]
    expect(leave_one_out is not None and both[0] / 2 <= leave_one_out <= both[0] * 2,
           "the printed leave-one-out RMS %s in of the %s is within a factor of 2 of the test "
           "grid's %.4f in" % (leave_one_out, fit, both[0]), failures)
    if failures:
        sys.exit("FAIL: %d of the survey's goals missed" % len(failures))


def figures(road):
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
    args = parser.parse_args()
    args.emulator = [args.emulator] if args.emulator else []
    road = Road(args)
    if args.figures:
        figures(road)
    else:
        test(road)


if __name__ == "__main__":
    main()
