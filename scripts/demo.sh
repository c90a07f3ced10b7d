#!/usr/bin/env bash
# The demo: installs what the native build needs, builds the release into dist/linux, and runs
# the bench host trackhost for a few seconds on the default example against the vendor
# simulator, printing the device summary and the records that move.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=$(nproc)

TRACK_NO_WIN32=1 scripts/install-deps.sh
cmake --preset linux-release
cmake --build --preset linux-release -j "$jobs"
cmake --install build/linux-release

# trackhost runs from its installed folder, where it finds the plug-in and sim/ beside itself.
cd dist/linux
host=./trackhost
example=examples/is900-cave-wand.cfg
scenario=examples/scenarios/is900-cave-wand.txt
for needed in "$host" "$example" "$scenario"; do
  if [ ! -e "$needed" ]; then
    echo "demo: the build is done, but dist/linux/${needed#./} is not part of it yet; nothing to run."
    exit 0
  fi
done

echo "demo: (in dist/linux) $host --sim $scenario $example --seconds 3"
status=0
"$host" --sim "$scenario" "$example" --seconds 3 || status=$?
if [ "$status" -ne 0 ]; then
  echo "demo: trackhost ended with exit status $status; its messages above say why."
  exit "$status"
fi
cat <<'NEXT'
demo: it worked: the plug-in drove the simulated IS-900 unit and delivered its records.
demo: next, from dist/linux:
demo:   check a configuration of your own:  ./trackhost --check --sim your.cfg
demo:   watch the records in a browser:     ./trackhost --sim examples/scenarios/is900-cave-wand.txt examples/is900-cave-wand.cfg --view --seconds 10
demo:   print every changed record:         ./trackhost --sim examples/scenarios/is900-cave-wand.txt examples/is900-cave-wand.cfg --format table --cycles 20
demo: trackhost/README.md tells the rest.
NEXT
