#!/usr/bin/env bash
# Ctrl+C while trackhost waits to open a FIFO as its configuration (no writer has opened
# it yet) is an interrupt, exit 130, not a configuration that cannot be opened:
#   FifoInterruptCase.sh HOST WORK
set -u
host=$1 work=$2
fifo="$work/waiting.cfg"
out="$work/fifo-interrupt.out"
err="$work/fifo-interrupt.err"
rm -f "$fifo" "$out" "$err"
mkfifo "$fifo" || { echo "mkfifo failed"; exit 1; }

"$host" --plain --check "$fifo" >"$out" 2>"$err" &
pid=$!
# Until it waits in the open (the kernel's wait for the FIFO's other end).
for _ in $(seq 1 200); do
    [ "$(cat "/proc/$pid/wchan" 2>/dev/null)" = "wait_for_partner" ] && break
    sleep 0.05
done
[ "$(cat "/proc/$pid/wchan" 2>/dev/null)" = "wait_for_partner" ] ||
    { kill -KILL "$pid"; echo "trackhost never waited in the FIFO's open"; exit 1; }
kill -INT "$pid"
wait "$pid"
status=$?
rm -f "$fifo"

fail() { echo "$1"; echo "--- standard output:"; cat "$out"; echo "--- standard error:"; cat "$err"; exit 1; }
[ "$status" -eq 130 ] || fail "SIGINT during the FIFO's open: exit $status, expected 130"
grep -q "^trackhost: INFO: interrupted while the configuration was being read\.$" "$out" ||
    fail "not reported as interrupted"
grep -q "cannot be opened" "$out" "$err" && fail "reported as a file that cannot be opened"
echo "SIGINT during the FIFO's open: exit 130"
