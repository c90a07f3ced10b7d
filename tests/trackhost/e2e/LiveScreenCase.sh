#!/usr/bin/env bash
# The live screen in a real terminal (tmux) of COLUMNS x ROWS, as a person sees it:
#   LiveScreenCase.sh HOST PREFIX WORK COLUMNS ROWS
# The run's health lines come during the cycles. The pane's whole history must show the
# block once (one header, one line per record: the redrawing went back over exactly what
# it drew), each line of it within the width (a cut, never a wrap, which tmux's capture
# with -J would join into a longer line), and the health messages above the block. A
# terminal too small for the block shows the records as a table, and says so.
set -u
host=$1 prefix=$2 work=$3 columns=$4 rows=$5
session="trackhost-live-$$"
screen="$work/live-${columns}x${rows}.txt"
done_file="$work/live-${columns}x${rows}.done"
rm -f "$screen" "$done_file"

command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }
tmux new-session -d -s "$session" -x "$columns" -y "$rows" \
    "cd '$prefix' && ./trackhost --plain --sim examples/scenarios/is900-cave-wand.txt \
     examples/is900-cave-wand.cfg --seconds 1.5 --health-every 0.5; echo \$? > '$done_file'; sleep 60"
for _ in $(seq 1 300); do
    [ -s "$done_file" ] && break
    sleep 0.1
done
tmux capture-pane -p -J -S - -t "$session" >"$screen"
tmux kill-session -t "$session"

fail() { echo "$columns x $rows: $1"; echo "--- the pane:"; cat "$screen"; exit 1; }
[ -s "$done_file" ] || fail "trackhost did not end"
[ "$(cat "$done_file")" = 0 ] || fail "exit $(cat "$done_file")"

record_lines='^ +[0-9]+  (tracker [12]|controller 1) '
if grep -q "is too small for the live screen" "$screen"; then
    [ "$columns" -lt 40 ] || [ "$rows" -lt 4 ] || fail "called too small"
    [ "$(grep -cE "^ +1  tracker 1 " "$screen")" -eq 1 ] || fail "no table of the records"
    [ "$(grep -cE "$record_lines" "$screen")" -gt 3 ] || fail "the table shows too few lines"
    echo "$columns x $rows: too small, the records as a table"
    exit 0
fi
[ "$(grep -c '^ cycle  record' "$screen")" -eq 1 ] || fail "the header is not there exactly once"
for record in "tracker 1" "tracker 2" "controller 1"; do
    [ "$(grep -cE "^ +[0-9]+  $record " "$screen")" -eq 1 ] ||
        fail "the line of $record is not there exactly once"
done
long=$(grep -E "$record_lines|^ cycle  record" "$screen" | awk -v w="$columns" 'length($0) >= w')
[ -z "$long" ] || fail "lines of the block reach the last column or wrap: $long"
header=$(grep -n '^ cycle  record' "$screen" | cut -d: -f1)
during=$(grep -n 'health: controller 1: changed in' "$screen" | cut -d: -f1 | head -n 1)
[ -n "$during" ] && [ "$during" -lt "$header" ] || fail "the health lines of the cycles are not above the block"
grep -q 'records written\.' "$screen" || fail "no closing line"
echo "$columns x $rows: one block within the width, the messages above it"
