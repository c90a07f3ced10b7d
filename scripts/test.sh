#!/usr/bin/env bash
# Runs every test of the project: installs what is missing, then builds and tests
#   linux-debug    native, with AddressSanitizer and UndefinedBehaviorSanitizer
#   linux-tsan     native, with ThreadSanitizer (host reader threads against the data cycle)
#   linux-release  native release, installed into dist/linux before its tests (with the
#                  browser tests of trackhost's live view in the system's Chromium)
#   win32          i686 Windows, installed into dist/win32, tests under Wine (the browser
#                  tests load the page that trackhost.exe serves under Wine)
#   fuzz           every libFuzzer target for a bounded time (FUZZ_SECONDS, default 60 s
#                  each, all at once), with the coverage its corpus reaches (fuzz/run-fuzz.sh)
#   static-analysis  clang-format, clang-tidy and cppcheck, all clean (scripts/static-analysis.sh)
# Each step is a named stage; a failed stage skips the rest of its build, the other builds
# still run. Exits non-zero when any stage failed. Run it from anywhere, as root on a fresh
# Debian machine (scripts/install-deps.sh installs the packages).
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=$(nproc)
log_dir=build/test-logs
mkdir -p "$log_dir"

failed_stages=()
tests_passed=0
tests_failed=0

# stage NAME COMMAND...: runs one step, reports it, and records a failure.
stage() {
  local name=$1
  shift
  echo
  echo "=== $name"
  local start=$SECONDS
  if "$@"; then
    echo "=== $name: passed ($((SECONDS - start)) s)"
    return 0
  fi
  echo "=== $name: FAILED ($((SECONDS - start)) s)"
  failed_stages+=("$name")
  return 1
}

# Runs a preset's tests on all cores and adds its counts to the totals. A build tree
# without any test fails: a test run that tests nothing is a broken build, not a pass.
run_ctest() {
  local preset=$1
  local log="$log_dir/$preset.log"
  ctest --preset "$preset" -j "$jobs" --no-tests=error 2>&1 | tee "$log"
  local result=${PIPESTATUS[0]}
  # ctest closes with "NN% tests passed, F tests failed out of T".
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    local failed total
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$summary")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    tests_passed=$((tests_passed + total - failed))
    tests_failed=$((tests_failed + failed))
  fi
  return "$result"
}

configure_preset() { cmake --preset "$1"; }
build_preset() { cmake --build --preset "$1" -j "$jobs"; }
install_preset() { cmake --install "build/$1"; }

# --- Builds ----------------------------------------------------------------------------------

linux_debug() {
  stage linux-debug-configure configure_preset linux-debug &&
    stage linux-debug-build build_preset linux-debug &&
    stage linux-debug-test run_ctest linux-debug
}

linux_tsan() {
  # Every test once more under ThreadSanitizer; each test is bounded by its ctest time limit.
  stage linux-tsan-configure configure_preset linux-tsan &&
    stage linux-tsan-build build_preset linux-tsan &&
    stage linux-tsan-test run_ctest linux-tsan
}

linux_release() {
  # The end-to-end tests of this tree run the installed binaries, so install comes first.
  stage linux-release-configure configure_preset linux-release &&
    stage linux-release-build build_preset linux-release &&
    stage linux-release-install install_preset linux-release &&
    stage linux-release-test run_ctest linux-release
}

linux_bench() {
  # The benchmarks are not tests, but bench/run-figures.sh gives the figures of
  # docs/performance.md from them, so they must keep building.
  stage linux-bench-configure configure_preset linux-bench &&
    stage linux-bench-build build_preset linux-bench
}

fuzz() {
  # A crash, leak or failed check leaves its input in build/fuzz/artifacts/<target>/.
  stage fuzz fuzz/run-fuzz.sh "${FUZZ_SECONDS:-60}"
}

static_analysis() {
  stage static-analysis scripts/static-analysis.sh
}

win32() {
  stage win32-configure configure_preset win32 &&
    stage win32-build build_preset win32 &&
    stage win32-install install_preset win32 &&
    stage win32-imports scripts/check-win32-imports.sh build/win32 dist/win32 &&
    stage win32-wine-start wine_server_start &&
    stage win32-test run_ctest win32
}

# --- Main ------------------------------------------------------------------------------------

source scripts/wine-env.sh
# One wineserver serves the whole Win32 test run; it goes, with every Wine process, whatever
# way this script ends.
trap wine_server_stop EXIT

# Beyond the builds' packages: Google Benchmark for the benchmarks' build, clang with
# libFuzzer and the coverage tools for the fuzz stage, and the analysers of the
# static-analysis stage.
if ! stage install-deps scripts/install-deps.sh libbenchmark-dev clang llvm libclang-rt-14-dev \
  clang-format clang-tidy cppcheck python3; then
  echo "test.sh: the packages could not be installed; nothing was built."
  exit 1
fi

# puppeteer-core from npm for the browser tests (tests/browser/package-lock.json).
stage install-browser-tests scripts/install-browser-tests.sh

linux_debug
linux_tsan
linux_release
linux_bench
win32
fuzz
static_analysis

echo
if [ ${#failed_stages[@]} -eq 0 ]; then
  echo "test.sh: every stage passed"
else
  echo "test.sh: failed stages: ${failed_stages[*]}"
fi
echo "test.sh: $tests_passed passed, $tests_failed failed"
[ ${#failed_stages[@]} -eq 0 ]
