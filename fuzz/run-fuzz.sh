#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, Debug, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time on its seed corpus, then
# prints per target: executions, edges and features reached (libFuzzer's counts), corpus
# size, and the line and branch coverage that the final corpus reaches in the code the
# target is about, measured by replaying the corpus in a second build with clang's
# source-based coverage (build/fuzz-cov; FUZZ_COVERAGE=0 skips it).
#
#   fuzz/run-fuzz.sh [SECONDS] [TARGET...]
#     SECONDS  run time per target (default 60, or FUZZ_SECONDS)
#     TARGET   fuzz_driver_init, fuzz_tracker_options, fuzz_controller_options,
#              fuzz_host_config, fuzz_sim_scenario, fuzz_recording_reader,
#              fuzz_view_request (default: all)
#   FUZZ_JOBS=N  targets run N at a time (default: all at once when there are enough cores)
#
# The seeds in fuzz/corpus/<target>/ are read, never written; what a run adds goes to
# build/fuzz/corpus/<target>/, which each run starts afresh so that its figures stand for
# this run. A crash, leak, sanitizer report or failed check of a target stops that target,
# leaves its input in build/fuzz/artifacts/<target>/ and makes the script exit 1; rerun it
# with  build/fuzz/fuzz/<target> <artifact>  and turn it into a regression test in
# tests/reliability/FuzzRegressionTest.cpp. The summary is also written to
# build/fuzz/fuzz-summary.txt.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}
[ $# -gt 0 ] && shift
all_targets=(fuzz_driver_init fuzz_tracker_options fuzz_controller_options fuzz_host_config
  fuzz_sim_scenario fuzz_recording_reader fuzz_view_request)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
jobs=${FUZZ_JOBS:-$(( $(nproc) >= ${#targets[@]} ? ${#targets[@]} : 1 ))}

build=build/fuzz
mkdir -p build
llvm_cov=$(command -v llvm-cov || command -v llvm-cov-14)
llvm_profdata=$(command -v llvm-profdata || command -v llvm-profdata-14)
if ! { cmake --preset fuzz >"$build-configure.log" 2>&1 || { cat "$build-configure.log"; false; }; } ||
  ! cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}"; then
  echo "run-fuzz: the fuzz targets could not be built."
  exit 1
fi

dictionary() {
  case $1 in
    fuzz_driver_init | fuzz_tracker_options | fuzz_controller_options | fuzz_host_config)
      echo "-dict=fuzz/options.dict" ;;
    fuzz_sim_scenario) echo "-dict=fuzz/scenario.dict" ;;
    fuzz_view_request) echo "-dict=fuzz/http.dict" ;;
  esac
}

run_target() {
  local target=$1
  local work=$build/corpus/$target artifacts=$build/artifacts/$target
  rm -rf "$work" "$artifacts" "$build/$target.coverage"
  mkdir -p "$work" "$artifacts"
  # The leak check runs on every input: a leaked handle or table is a finding too.
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -detect_leaks=1 \
    -artifact_prefix="$artifacts/" $(dictionary "$target") \
    "$work" "fuzz/corpus/$target" >"$build/$target.log" 2>&1
  echo $? >"$build/$target.status"
}

echo "run-fuzz: ${targets[*]}, ${seconds} s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

# The code each target is about, whose coverage the summary shows.
measured_sources() {
  case $1 in
    fuzz_driver_init) ls driver/*.cpp driver/unitclient/*.cpp ;;
    fuzz_tracker_options) echo tracker/TrackerOptionParser.cpp ;;
    fuzz_controller_options) echo controller/ControllerOptionParser.cpp ;;
    fuzz_host_config) echo trackhost/ConfigFileReader.cpp trackhost/OptionLineSplitter.cpp trackhost/HostConfig.cpp ;;
    fuzz_sim_scenario) echo sim/Scenario.cpp ;;
    fuzz_recording_reader) echo recording/RecordingReader.cpp sim/Replay.cpp ;;
    fuzz_view_request) echo trackhost/view/ViewRoute.cpp ;;
  esac
}

# Replays every target's final corpus in the coverage build; leaves "lines branches" per
# target in $build/<target>.coverage.
measure_coverage() {
  local cov=build/fuzz-cov
  if ! { cmake -S . -B "$cov" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
           -DCMAKE_CXX_COMPILER=clang++ -DTRACK_FUZZ=ON -DTRACK_FUZZ_COVERAGE=ON \
           -DTRACK_TESTS=OFF -DTRACK_WERROR=ON >"$cov-configure.log" 2>&1 &&
         cmake --build "$cov" -j "$(nproc)" --target "${targets[@]}" >"$cov-build.log" 2>&1; }; then
    echo "run-fuzz: the coverage build failed (see $cov-configure.log, $cov-build.log)"
    return 1
  fi
  local target profiles
  for target in "${targets[@]}"; do
    profiles=$cov/profiles/$target
    rm -rf "$profiles"
    mkdir -p "$profiles"
    LLVM_PROFILE_FILE="$PWD/$profiles/%m-%p.profraw" "$cov/fuzz/$target" -runs=0 \
      "$build/corpus/$target" "fuzz/corpus/$target" >"$profiles/replay.log" 2>&1
    "$llvm_profdata" merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata" &&
      "$llvm_cov" report "$cov/fuzz/$target" -instr-profile="$profiles/merged.profdata" \
        $(measured_sources "$target") >"$profiles/report.txt" 2>&1
    # TOTAL  regions missed cover  functions missed executed  lines missed cover  branches missed cover
    awk '$1 == "TOTAL" { printf "%s (%d/%d)\t%s (%d/%d)\n", $10, $8 - $9, $8, $13, $11 - $12, $11 }' \
      "$profiles/report.txt" >"$build/$target.coverage"
  done
}

if [ "${FUZZ_COVERAGE:-1}" != 0 ]; then
  measure_coverage
fi

summary=$build/fuzz-summary.txt
{
  printf "%-24s %7s %11s %6s %8s %6s  %-21s %-19s %s\n" target seconds executions edges \
    features corpus "lines covered" "branches covered" result
  for target in "${targets[@]}"; do
    log=$build/$target.log
    rc=$(cat "$build/$target.status" 2>/dev/null || echo 1)
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1)
    edges=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corpus=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
    if [ "$rc" = 0 ]; then
      result=ok
    else
      result="FAILED (exit $rc): $(ls "$build/artifacts/$target" 2>/dev/null | head -n 1)"
    fi
    lines=- branches=-
    [ -s "$build/$target.coverage" ] && IFS=$'\t' read -r lines branches <"$build/$target.coverage"
    printf "%-24s %7s %11s %6s %8s %6s  %-21s %-19s %s\n" "$target" "$seconds" "${execs:--}" \
      "${edges:--}" "${features:--}" "${corpus:--}" "${lines:--}" "${branches:--}" "$result"
  done
} | tee "$summary"

# The table above is written in a pipeline, whose variables do not outlive it: the status
# is worked out here, from each target's own status file, with the end of each failed log.
status=0
for target in "${targets[@]}"; do
  [ "$(cat "$build/$target.status" 2>/dev/null)" = 0 ] && continue
  [ "$status" = 0 ] && echo
  status=1
  echo "--- $target: the end of $build/$target.log"
  tail -n 40 "$build/$target.log"
done
exit "$status"
