#!/usr/bin/env bash
# Reproduces every figure of docs/performance.md in one run: builds the preset linux-bench,
# runs the Google Benchmarks with repetitions (medians), counts instructions per cycle
# with callgrind (a run of N cycles and one of 2N, the difference divided by N) and
# measures the wall time of cycles with their real 10 ms wait.
#
#   bench/run-figures.sh [--update-doc]
#
# Writes the figures as Markdown to <tree>/figures.md; with --update-doc also replaces the
# block between the "figures" markers of docs/performance.md.
# Environment: REPS (benchmark repetitions, default 10), CYCLES (N, default 500),
# WALL_CYCLES (cycles with real waits, default 300), TREE (the build tree, default
# build/linux-bench; configured with the preset's settings wherever it is).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
update_doc=0
case "${1:-}" in
  --update-doc) update_doc=1 ;;
  "") ;;
  *) echo "usage: bench/run-figures.sh [--update-doc]" >&2; exit 2 ;;
esac

reps=${REPS:-10}
cycles=${CYCLES:-500}
wall_cycles=${WALL_CYCLES:-300}
tree=${TREE:-build/linux-bench}
bin=$tree/bench
work=$tree/figures
mkdir -p "$work"

TRACK_NO_WIN32=1 scripts/install-deps.sh libbenchmark-dev valgrind python3
cmake --preset linux-bench -B "$tree" >/dev/null
cmake --build "$tree" -j "$(nproc)" --target vadizav_bench vadizav_cycle_count recorder_bench \
  >/dev/null

echo "run-figures: benchmarks, $reps repetitions" >&2
# Repetitions of all benchmarks interleaved in random order, so that a stretch of load on a
# shared machine spreads over all of them instead of skewing one (and the ratios with it).
"$bin/vadizav_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json >&2

# Instructions of one run under callgrind (the program's whole run).
instructions() {
  local out=$work/callgrind.out
  valgrind --tool=callgrind --callgrind-out-file="$out" "$bin/vadizav_cycle_count" "$@" \
    >/dev/null 2>"$work/callgrind.log"
  sed -n 's/^summary: *//p;s/^totals: *//p' "$out" | head -n 1
}
# Instructions per unit of work: (I(2N) - I(N)) / N. $1: N; the rest: the program's
# arguments without the count.
per_unit() {
  local n=$1
  shift
  local single double
  single=$(instructions "$@" "$n")
  double=$(instructions "$@" $((2 * n)))
  echo $(((double - single) / n))
}

echo "run-figures: callgrind, $cycles and $((2 * cycles)) cycles per case" >&2
{
  echo "changed_simulator $(per_unit "$cycles" cycles changed simulator)"
  echo "unchanged_simulator $(per_unit "$cycles" cycles unchanged simulator)"
  echo "changed_replay $(per_unit "$cycles" cycles changed replay)"
  echo "unchanged_replay $(per_unit "$cycles" cycles unchanged replay)"
  echo "fetch_moving $(per_unit "$cycles" fetches changed)"
  echo "fetch_still $(per_unit "$cycles" fetches unchanged)"
  echo "kernel $(per_unit "$cycles" kernel)"
} >"$work/instructions.txt"

echo "run-figures: $wall_cycles cycles with the real wait" >&2
"$bin/vadizav_cycle_count" walltime changed "$wall_cycles" >"$work/walltime.txt"

{
  echo "cpu $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
  echo "cores $(nproc)"
  echo "compiler $(c++ --version | head -n 1)"
  echo "valgrind $(valgrind --version)"
  echo "date $(date -u +%Y-%m-%d)"
  echo "commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)$(git diff --quiet HEAD -- driver tracker frame platform 2>/dev/null || echo ' (with local changes)')"
} >"$work/machine.txt"

echo "run-figures: the recorder's cost per ISD_GetData, $reps repetitions" >&2
# Its figures are printed here and in <tree>/figures/recorder.txt; docs/performance.md
# quotes them in its section on the recorder.
"$bin/recorder_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true >"$work/recorder.txt" 2>&1
grep -E 'median|isense recorder' "$work/recorder.txt" >&2

python3 bench/figures.py "$work" "$reps" "$cycles" >"$tree/figures.md"
cat "$tree/figures.md"

if [ "$update_doc" = 1 ]; then
  python3 bench/figures.py --replace docs/performance.md "$tree/figures.md"
  echo "run-figures: docs/performance.md updated" >&2
fi
