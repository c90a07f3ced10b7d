#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the option lines, configuration files and scenarios of the tests and the
examples, in each target's input format (see the comment at the top of each target). Run
it again after changing the lists below; the files are committed, the run script copies
them into a working corpus so that fuzzing never changes them. Seeds that an earlier run
wrote and this one does not are removed; seeds kept by hand under other names stay.
"""

import hashlib
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Option lines of the tracker parser's tests: every keyword, its units, bad counts, bad
# ids, bad words, and the orders.
TRACKER_LINES = [
    "transmitteroffset 10 20 30 cm",
    "transmitteroffset 1 -1 0",
    "transmitteroffset 0 0 0",
    "transmitteroffset 1 2 3 yards",
    "transmitteroffset 1 2 3 inches",
    "transmitteroffset 1 2 3 meters",
    "transmitteroffset 1 2 3 m",
    "transmitteroffset 1 2 3 feet",
    "transmitteroffset 1 2",
    "transmitteroffset 1 2 3 4 5",
    "TRANSMITTERROTATION 0 1 0 90",
    "transmitterrotation 0 1 0",
    "transmitterrotationmatrix 1 0 0 0 1 0 0 0 1",
    "transmitterrotationmatrix 1 0 0 0 1 0 0 0",
    "sensoroffset 1 1 2 3 yards",
    "sensoroffset 9 0 0 1",
    "sensoroffset 0x2 0 0 1",
    "sensoroffset 3",
    "sensoroffset 99",
    "sensoroffset 2 1.5cm 0 -3 m",
    "sensortranslation 1 0 0 1 inches",
    "sensortranslation 1 0 0",
    "sensorrotation 1 0 1 0 abc",
    "sensorrotation 1 0 0 0 90",
    "sensorrotation 2 0 0 1 45",
    "sensorrotationmatrix 1 0 1 0 -1 0 0 0 0 1",
    "sensorrotationmatrix 1 0 1 0 -1 0 0 0 0",
    "calibration mylib a b c",
    "calibration mylib a b c d e f g h i j k",
    "calib example offset=0,0.1,0 scale=2 angles=10,0,0",
    "order 2 1",
    "trackerorder 2 1 3",
    "unitorder 1",
    "cavecoord maybe",
    "cavecoordinates OFF",
    "cavecoord yes",
]

# Option lines of the controller parser's tests.
CONTROLLER_LINES = [
    "valuatororder 1 2 1",
    "valuatororder 1 1 1",
    "valuatororder 1 1 0 0 2",
    "valuatororder 1 3",
    "valuatororder 1 -1",
    "valuatororder 1 abc",
    "valuatororder 1 1",
    "valuatororder",
    "buttonorder 1 2 0 1",
    "buttonorder 1 8 7 6 5 4 3 2 1",
    "valuatorscale 1 2.5 all",
    "valuatorscale 1 [0,0,0,0] 1",
    "valuatorscale 1 0 1",
    "valuatorscale 1 [0,0,1,0.5] 1 3",
    "valuatorscale 1 [0.1,-0.2,1,0.5] 1 2",
    "valuatorscale 1 1.0 2",
    "valuatorscale 1 abc 1",
    "valuatorscale 2 [0,0,1,0.5] all",
    "emulatetracker 1 [0,0,100,0,0,0] 1 2 0 0 0 0",
    "emulatetracker 1 [0,0,100,0,0,0] 1 2 0 0 0 0 0",
    "emulatetracker 1 [0,0,100,0,0,0] 1 2 0 0 0 0 9",
    "emulatetracker 1 [0,0,100,0,0,0] 1 2 0 0 0 0 8",
    "emulatetracker 1 0,0,1 1 2 0 0 0 0",
    "emulatetracker 1 [1,2,3,4,5,6] 1 2 0 0 0",
    "emulatetracker 1 [1,2,3,4,5,6] 1 2 0 0 0 0 1 2",
    "emulatetracker 0 [0,0,0,0,0,0] 1 2 0 0 0 0",
    "controllerorder 2 1 3",
    "order 2 1",
    "unitorder 1 1",
]

# The driver's own option lines of its tests.
DRIVER_LINES = [
    "port 010",
    "serialport 0x3",
    "port",
    "verbose maybe",
    "verbose on",
    "reset ON",
    "reset no",
    "position 9 0 0 0",
    "position 1 a 0 0",
    "position 2 1.5 0 -3",
    "wand 1 0 0 1 0 0 0 0",
    "wands 1 0 2 0 0 0 0 0",
    "controller 1 0",
    "controllers 0 1 0 0 0 0 0 0",
    "frobnicate 1",
]

# Tables as a host hands them: the lines of one component together, and a mix.
def option_tables():
    tables = {
        "tracker-all": TRACKER_LINES[:30],
        "controller-all": CONTROLLER_LINES[:30],
        "driver-all": DRIVER_LINES,
        "cave-wand": ["wands 0 1 0 0 0 0 0 0", "valuatorscale 1 [0,0,1,0.5] all",
                      "buttonorder 1 2 1", "sensoroffset 1 0 0 0.5 feet",
                      "transmitterrotation 0 0 1 90", "cavecoord on", "reset yes"],
        "calibrated": ["calib example offset=0,0.1,0", "position 1 1 2 3", "verbose off"],
        # Complete, valid set-ups of a device as the tests and examples write them.
        "cave-head-wand": ["port 0", "verbose on", "reset yes", "wands 0 1 0 0 0 0 0 0",
                           "sensoroffset 1 0 0 0.5 feet", "sensorrotation 2 0 0 1 45",
                           "transmitterrotation 0 0 1 90", "transmitteroffset 1 2 3 inches",
                           "valuatorscale 1 [0,0,1,0.5] all", "buttonorder 1 2 1",
                           "valuatororder 1 2 1",
                           "emulatetracker 1 [0,0,1,0,0,0] 1 2 0 0 0 0"],
        "plain-axes": ["cavecoord no", "position 1 1.5 0 -3", "sensortranslation 1 0 0 1 cm",
                       "sensorrotationmatrix 1 0 1 0 -1 0 0 0 0 1", "reset on"],
        "calibrated-wand": ["calibration example scale=2 angles=10,0,0", "wand 1 1 0 0 0 0 0 0",
                            "cavecoordinates yes"],
        "hostile": ["port " + "9" * 40, "position 1 inf nan 0x1p3", "sensoroffset -1 0 0 0",
                    "valuatororder 1 4294967297", "emulatetracker 1 [ 1 2 3 4 5 6",
                    "valuatorscale 1 [1,2", "transmitteroffset \\xff\\xfe 0 0",
                    "calibration " + "x" * 300, "sensorrotation 1  0 0 90", ""],
    }
    for line in TRACKER_LINES + CONTROLLER_LINES + DRIVER_LINES:
        tables["line-" + line] = [line]
    return tables


def example_configs():
    """The example configuration files: name -> (raw text, device name, option lines)."""
    configs = {}
    folder = os.path.join(ROOT, "examples")
    for file_name in sorted(os.listdir(folder)):
        if not file_name.endswith(".cfg"):
            continue
        with open(os.path.join(folder, file_name), "rb") as f:
            raw = f.read().replace(b"@CALIB_EXAMPLE_FILE@", b"example")
        words_per_line = []
        for line in raw.decode("latin-1").splitlines():
            line = line.split("#", 1)[0]
            # A vector is one word: the host's reader drops the blanks inside brackets.
            out, depth = "", 0
            for c in line:
                depth += c == "["
                depth -= c == "]"
                if not (c == " " and depth > 0):
                    out += c
            words = out.split()
            if words:
                words_per_line.append(" ".join(words))
        if words_per_line:
            configs[file_name[:-4]] = (raw, words_per_line[0], words_per_line[1:])
    return configs


def table_text(lines, device="tracker1"):
    return (device + "\n" + "\n".join(lines) + "\n").encode("latin-1")


# The seeds this run wrote, by target: prune() removes the ones an earlier run wrote that
# this one did not (a changed list or option table leaves no stale seeds behind).
WRITTEN = {}
# The names write() gives; seeds kept by hand (such as a crash's input) have other names.
GENERATED_NAME = re.compile(r"-[0-9a-f]{12}$")


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    # File names from the content: stable and free of the content's characters.
    digest = hashlib.sha1(data).hexdigest()[:12]
    safe = "".join(c if c.isalnum() or c in "-_" else "_" for c in name)[:40]
    file_name = "%s-%s" % (safe, digest)
    with open(os.path.join(folder, file_name), "wb") as f:
        f.write(data)
    WRITTEN.setdefault(target, set()).add(file_name)


def prune():
    for target, names in sorted(WRITTEN.items()):
        folder = os.path.join(HERE, "corpus", target)
        stale = [n for n in sorted(os.listdir(folder))
                 if GENERATED_NAME.search(n) and n not in names]
        for name in stale:
            os.remove(os.path.join(folder, name))
        if stale:
            print("%s: %d stale seeds removed" % (target, len(stale)))


def main():
    tables = option_tables()
    examples = example_configs()
    for name, (_, _, lines) in examples.items():
        tables["example-" + name] = lines
    for name, lines in tables.items():
        text = table_text(lines)
        # Tracker: the driver's settings (input connector, eight rows, four outputs), and
        # settings that accept orders (three rows, two outputs).
        write("fuzz_tracker_options", name + "-connector", bytes([0x01 | (7 << 1) | (4 << 4)]) + text)
        write("fuzz_tracker_options", name + "-orders", bytes([(2 << 1) | (2 << 4)]) + text)
        # Controller: the driver's settings (input connector, limits off, four controllers,
        # two outputs), and limited counts with orders accepted.
        write("fuzz_controller_options", name + "-connector", bytes([0x01 | (3 << 2) | (2 << 5)]) + text)
        write("fuzz_controller_options", name + "-limited", bytes([0x02 | (1 << 2) | (2 << 5)]) + text)
    # Driver: each unit once with the full tables, DEBUG on and off, with and without a
    # host printer and with full storages.
    for unit in range(8):
        for name in ("driver-all", "cave-wand", "calibrated", "hostile", "cave-head-wand",
                     "plain-axes", "calibrated-wand"):
            write("fuzz_driver_init", "%s-unit%d" % (name, unit), bytes([unit]) + table_text(tables[name]))
        write("fuzz_driver_init", "empty-unit%d" % unit, bytes([unit]) + b"tracker1\n")
        write("fuzz_driver_init", "wand-debug-unit%d" % unit,
              bytes([unit | 8]) + table_text(["wands 0 1 0 0 0 0 0 0", "verbose on"]))
    # The examples on the units they are written for: an IS-900, an InertiaCube2.
    for name, (_, device, lines) in examples.items():
        unit = 2 if "icube2" in name else 0
        write("fuzz_driver_init", "example-" + name, bytes([unit]) + table_text(lines, device))
    for unit in range(8, 16):
        write("fuzz_driver_init", "cave-head-wand-unit%d" % unit,
              bytes([(unit & 7) | 128]) + table_text(tables["cave-head-wand"]))
    write("fuzz_driver_init", "no-init-info", bytes([64]) + table_text(["wands 0 1 0 0 0 0 0 0"]))
    write("fuzz_driver_init", "no-printer", bytes([16]) + table_text(["wands 0 1 0 0 0 0 0 0"]))
    write("fuzz_driver_init", "full-storage", bytes([32 | 1]) + table_text(["wands 1 1 1 1 1 1 1 1"]))
    for line in DRIVER_LINES:
        write("fuzz_driver_init", "line-" + line, bytes([0]) + table_text([line]))

    # Host configuration files: the reader's tests, and the tables above as files.
    host_files = {
        "crlf-bom": b"\xef\xbb\xbf# IS-900 in the CAVE\r\n\r\n  is900   # device name\r\nport 1\r\n"
                    b"\r\n# the wand\r\nWANDS 0 1 0 0 0 0 0 0\r\nvaluatorscale 2 [0, 0, 1, 0.5] all\n"
                    b"calib \"my calib.dll\" offset=0,0.1,0\nreset",
        "typo": b"# header\ndev\n\nport 1\n# the typo:\nverbos on\n\nwand 0 1 0 0 0 0 0 0\n",
        "33-lines": b"dev\n# c\n" + b"verbose off\n" * 33,
        "65-args": b"dev\nport 1\norder" + b" 1" * 65 + b"\n",
        "long-line": b"dev\nport " + b"1" * 1020 + b"\n",
        "control": b"dev\nport\x01 1\n",
        "nul": b"dev\nport 1\x00\n",
        "unclosed-vector": b"dev\n\nvaluatorscale 2 [0,0,1,0.5 all\n",
        "vector-first": b"dev\n[0,0,1] x\n",
        "no-device-word": b"# set-up\nport 1\nverbose on\n",
        "comments-only": b"# only\n\n# comments\n",
        "quote": b"dev\ncalib \"C:\\Program Files\\calib.dll\" a\"b\n",
    }
    for name, (raw, _, _) in examples.items():
        host_files["example-" + name] = raw
    for name, data in host_files.items():
        write("fuzz_host_config", name, data)
    for name in ("driver-all", "cave-wand", "calibrated", "tracker-all", "controller-all",
                 "cave-head-wand", "plain-axes"):
        write("fuzz_host_config", name, table_text(tables[name]))

    # Scenarios: the examples, the default unit and the faults of the simulator's README.
    for scenario_dir in (os.path.join(ROOT, "sim", "scenarios"),
                         os.path.join(ROOT, "examples", "scenarios")):
        for file_name in sorted(os.listdir(scenario_dir)):
            with open(os.path.join(scenario_dir, file_name), "rb") as f:
                write("fuzz_sim_scenario", file_name, f.read())
    scenarios = {
        "default": "type 1\nmodel 3\nstations 4\nactive 1 2\npose 1 0.0 0.0 1.0 0 0 0\n"
                   "pose 2 0.3 0.2 1.2 10 -5 0\nmotion 2 400 0.25 0.15 0.10 45 15 10\nwand 2\n",
        "faults": "fault open\nfault trackerconfig invalid\nfault hardwareinfo invalid\n"
                  "fault getstation 1 2\nfault setstation 3\nfault script 1 2\nfault heading\n"
                  "fault newdata\n",
        "many-stations": "stations 12\nactive 1 2 3 4 5 6 7 8\nevery 2 3\nport 3\n",
        "buttons": "active 1\nbuttons 1 1 0 1 0 1 0 1 0\npress 1 2 10 3\nanalog 1 -5 300\n"
                   "sweep 1 16\ntimebase clock 120\n",
        "none": "type 0\nactive none\nport any\n",
        "errors": "tpye 1\npose 1 0 0\n",
    }
    for name, text in scenarios.items():
        write("fuzz_sim_scenario", name, text.encode())
    prune()
    return 0


if __name__ == "__main__":
    sys.exit(main())
