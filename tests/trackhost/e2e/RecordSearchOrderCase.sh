#!/usr/bin/env bash
# trackhost --record FILE CONFIG without --sim puts the recorder in front of the vendor
# library that the system's search order finds. Here that is a copy of the simulator on
# LD_LIBRARY_PATH, a library glibc cannot unload (it has unique symbols): trackhost must
# find its path without loading it, or the plug-in's load of the vendor's name would get
# it past the recorder and nothing would be recorded.
#   RecordSearchOrderCase.sh HOST PREFIX WORK
set -u
host=$1 prefix=$2 work=$3
dir="$work/search-order"
rm -rf "$dir"
mkdir -p "$dir/lib"
cp "$prefix/sim/libisense.so" "$dir/lib/"
out="$dir/out"
fail() { echo "$1"; echo "--- output:"; cat "$out"; exit 1; }

readelf --dyn-syms -W "$dir/lib/libisense.so" | grep -q UNIQUE ||
    fail "the library is no longer one that glibc cannot unload; the case tests nothing"
LD_LIBRARY_PATH="$dir/lib" ISENSE_SIM_SCENARIO="$prefix/examples/scenarios/is900-cave-wand.txt" \
    "$host" --plain --record "$dir/run.isdrec" "$prefix/examples/is900-cave-wand.cfg" \
    --cycles 20 --format none >"$out" 2>&1 || fail "the recording run failed"
grep -q "in front of $dir/lib/libisense.so" "$out" || fail "not in front of the library found"
[ -f "$dir/run.isdrec" ] || fail "nothing was recorded"
"$host" --plain --replay "$dir/run.isdrec" "$prefix/examples/is900-cave-wand.cfg" \
    --cycles 20 --format none >"$out" 2>&1 || fail "the recording does not replay"
grep -q "health: tracker 1: changed in 20 of 20 cycles" "$out" ||
    fail "the replay did not deliver the recorded cycles"
exit 0
