#!/usr/bin/env python3
"""Turns the raw results of bench/run-figures.sh into the figures block of docs/performance.md.

    figures.py WORK_DIR REPETITIONS CYCLES          prints the block
    figures.py --replace DOC BLOCK_FILE            puts the block between the markers of DOC
"""
import json
import re
import sys

BEGIN = "<!-- figures:begin -->"
END = "<!-- figures:end -->"
WAIT_NS = 10_000_000  # the cycle's fixed wait


def medians(path):
    with open(path) as f:
        data = json.load(f)
    found = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        found[b["run_name"]] = {"ns": b["real_time"] * scale,
                                "changed": b.get("changed")}
    return found


def pairs(path, cast=str):
    out = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition(" ")
            out[key] = cast(value) if cast is not str else value
    return out


def ns(value):
    return f"{value:,.0f} ns" if value >= 100 else f"{value:.1f} ns"


def main(work, reps, cycles):
    m = medians(f"{work}/bench.json")
    ir = pairs(f"{work}/instructions.txt", int)
    machine = pairs(f"{work}/machine.txt")
    with open(f"{work}/walltime.txt") as f:
        wall = f.read().strip()
    wall_values = dict(re.findall(r"(min|median|p99|max) ([0-9.]+) ms", wall))

    def t(name):
        return m[name]["ns"]

    kernel_ns = t("LowerBound")
    kernel_ir = ir["kernel"]
    rows = []
    for case, motion in (("changed", "moving"), ("unchanged", "still")):
        sim = t(f"cycle/{case}/simulator")
        replay = t(f"cycle/{case}/replay")
        rows.append({
            "sim": sim, "replay": replay, "fetch": t(f"simulatorFetch/{motion}"),
            "stored": m[f"cycle/{case}/replay"]["changed"],
            "ir_sim": ir[f"{case}_simulator"], "ir_replay": ir[f"{case}_replay"],
            "ir_fetch": ir[f"fetch_{motion}"],
        })
    a, b = rows

    out = []
    w = out.append
    w(f"Run of {machine['date']} at commit {machine['commit']}: {machine['cpu']}, "
      f"{machine['cores']} cores, {machine['compiler']}, {machine['valgrind']}. "
      f"Medians of {reps} repetitions; instructions from callgrind as "
      f"(I(2N) − I(N)) / N with N = {cycles}.")
    w("")
    w("| Per data cycle, waits skipped | (a) every record changed | (b) nothing changed |")
    w("|---|---:|---:|")
    w(f"| records stored a cycle (tracker + controller) | {a['stored']:.0f} | {b['stored']:.0f} |")
    w(f"| recvData, data from the simulator | {ns(a['sim'])} | {ns(b['sim'])} |")
    w(f"| simulator's ISD_GetData alone | {ns(a['fetch'])} | {ns(b['fetch'])} |")
    w(f"| **recvData, replayed data (the driver's own work)** | **{ns(a['replay'])}** | "
      f"**{ns(b['replay'])}** |")
    w(f"| instructions, data from the simulator | {a['ir_sim']:,} | {b['ir_sim']:,} |")
    w(f"| instructions, simulator's ISD_GetData alone | {a['ir_fetch']:,} | {b['ir_fetch']:,} |")
    w(f"| **instructions, replayed data** | **{a['ir_replay']:,}** | **{b['ir_replay']:,}** |")
    w(f"| driver's time / lower-bound kernel's | {a['replay'] / kernel_ns:.2f} | "
      f"{b['replay'] / kernel_ns:.2f} |")
    w(f"| driver's instructions / lower-bound kernel's | {a['ir_replay'] / kernel_ir:.2f} | "
      f"{b['ir_replay'] / kernel_ir:.2f} |")
    w(f"| driver's time / the 10 ms wait | {100 * a['replay'] / WAIT_NS:.4f} % | "
      f"{100 * b['replay'] / WAIT_NS:.4f} % |")
    w(f"| whole cycle with the simulator / the 10 ms wait | {100 * a['sim'] / WAIT_NS:.4f} % | "
      f"{100 * b['sim'] / WAIT_NS:.4f} % |")
    w("")
    w("| Parts | median | instructions |")
    w("|---|---:|---:|")
    w(f"| lower-bound kernel, one cycle (8 stations) | {ns(kernel_ns)} | {kernel_ir:,} |")
    w(f"| transformPose, one pose | {ns(t('TransformPose'))} | |")
    w(f"| encodePose, the six words of one pose | {ns(t('EncodePose'))} | |")
    w(f"| stampRecord, one record's clock reading | {ns(t('StampRecord'))} | |")
    w(f"| lock and unlock of a host storage, nobody waiting | {ns(t('StorageLockUnlock'))} | |")
    w("")
    wall_cycles = re.search(r"cycles ([0-9]+)", wall).group(1)
    w(f"Wall time of recvData with its real 10 ms wait, {wall_cycles} cycles in which every "
      f"record changes:")
    w("")
    w("| min | median | p99 | max |")
    w("|---:|---:|---:|---:|")
    w(f"| {wall_values['min']} ms | {wall_values['median']} ms | {wall_values['p99']} ms | "
      f"{wall_values['max']} ms |")
    print("\n".join(out))


def replace(doc, block_file):
    with open(block_file) as f:
        block = f.read().strip()
    with open(doc) as f:
        text = f.read()
    start, end = text.index(BEGIN), text.index(END)
    text = text[:start + len(BEGIN)] + "\n" + block + "\n" + text[end:]
    with open(doc, "w") as f:
        f.write(text)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--replace":
        replace(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4:
        main(sys.argv[1], sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
