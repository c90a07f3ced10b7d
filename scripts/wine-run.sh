#!/usr/bin/env bash
# Runs a Windows executable under Wine in the project's Wine prefix: the cross-compiling
# emulator of the win32 build, so that ctest and test discovery run .exe files directly.
# Usage: scripts/wine-run.sh program.exe [arguments...]
#
# Wine 8.0 itself can die of SIGSEGV (status 139) when a process exits while a thread it
# just created is still starting: GoogleTest starts such a thread at a test's first
# SCOPED_TRACE, so a test that passed is now and then reported as a crash, about once in a
# few hundred runs under load. A fault of the Windows program is not that: Wine reports it
# as an unhandled exception and the program exits with status 5. So a GoogleTest run (test
# discovery or one test) that ends with status 139 is run once more, with a line on
# standard error that says so; everything else runs as it is, with Wine in this process.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
wine_prefix_ready
wine_session_ready

is_googletest_run() {
  local arg
  for arg in "$@"; do
    case $arg in --gtest_list_tests | --gtest_filter=*) return 0 ;; esac
  done
  return 1
}

if ! is_googletest_run "$@"; then
  exec wine "$@"
fi

if [[ " $* " == *" --gtest_list_tests "* ]]; then
  # Discovery parses the listing: a listing cut short by the crash must not be doubled.
  listing=$(mktemp)
  trap 'rm -f "$listing"' EXIT
  status=0
  wine "$@" >"$listing" || status=$?
  if [ "$status" = 139 ]; then
    echo "wine-run: Wine itself crashed (SIGSEGV) while listing the tests; listing once more" >&2
    status=0
    wine "$@" >"$listing" || status=$?
  fi
  cat "$listing"
  exit "$status"
fi

status=0
wine "$@" || status=$?
if [ "$status" = 139 ]; then
  echo "wine-run: Wine itself crashed (SIGSEGV) at the end of this run, not the program;" \
    "running it once more" >&2
  exec wine "$@"
fi
exit "$status"
