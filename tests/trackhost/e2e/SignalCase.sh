#!/usr/bin/env bash
# Sends a real signal to the installed trackhost and checks how the run ends:
#   SignalCase.sh HOST PREFIX WORK SIGNAL WHEN EXIT
# WHEN is the text of trackhost's standard output after which the signal is sent
# ("data cycles" for during the cycles, "plug-in:" for during init, whose first wait is
# 2 s). The run must end with EXIT after stop,
# and the notice of the interrupt must be on standard error.
set -u
host=$1 prefix=$2 work=$3 signal=$4 when=$5 expected=$6
out="$work/signal-$signal-${when// /_}.out"
err="$work/signal-$signal-${when// /_}.err"
rm -f "$out" "$err"

"$host" --plain --sim "$prefix/examples/scenarios/is900-cave-wand.txt" \
    "$prefix/examples/is900-cave-wand.cfg" --format none >"$out" 2>"$err" &
pid=$!
for _ in $(seq 1 200); do
    grep -q -- "$when" "$out" 2>/dev/null && break
    sleep 0.05
done
if ! grep -q -- "$when" "$out"; then
    kill -KILL "$pid" 2>/dev/null
    echo "trackhost never printed \"$when\":"; cat "$out" "$err"; exit 1
fi
kill "-$signal" "$pid"
wait "$pid"
status=$?

fail() { echo "$1"; echo "--- standard output:"; cat "$out"; echo "--- standard error:"; cat "$err"; exit 1; }
[ "$status" -eq "$expected" ] || fail "SIG$signal after \"$when\": exit $status, expected $expected"
grep -q "^trackhost: INFO: stop returned true\.$" "$out" || fail "stop was not called"
grep -q "^trackhost: INFO: interrupted: the run ends after the device's current step" "$err" ||
    fail "no notice of the interrupt on standard error"
if [ "$expected" -eq 0 ]; then
    grep -q "^trackhost: INFO: interrupted\.$" "$out" || fail "the cycles did not end as interrupted"
else
    grep -q "^trackhost: INFO: interrupted before the data cycles\.$" "$out" ||
        fail "not reported as interrupted before the data cycles"
fi
echo "SIG$signal after \"$when\": exit $status, stop called"
