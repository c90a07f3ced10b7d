#!/usr/bin/env bash
# Standard output on a device that is always full (/dev/full): the run ends with exit 2 and
# the reason reaches standard error, where the user still sees it.
#   FullOutputCase.sh HOST PREFIX WORK
set -u
host=$1 prefix=$2 work=$3
err="$work/full-output.err"
rm -f "$err"
"$host" --plain --sim "$prefix/examples/scenarios/is900-cave-wand.txt" \
    "$prefix/examples/is900-cave-wand.cfg" --format table --cycles 50 >/dev/full 2>"$err"
status=$?
fail() { echo "$1"; echo "--- standard error:"; cat "$err"; exit 1; }
[ "$status" -eq 2 ] || fail "exit $status, expected 2"
grep -q "^trackhost: ERROR: writing the records to standard output failed: No space left on device\.$" "$err" ||
    fail "the write error is not on standard error"
grep -q "^trackhost: INFO: stop returned true\.$" "$err" || fail "stop is not reported"
echo "standard output full: exit 2, the reason on standard error"
