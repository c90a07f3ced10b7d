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
exec "$host" --sim "$scenario" "$example" --seconds 3
