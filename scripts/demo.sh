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

host=dist/linux/trackhost
example=dist/linux/examples/is900-cave-wand.cfg
if [ ! -x "$host" ]; then
  echo "demo: the build is done, but $host is not part of it yet; nothing to run."
  exit 0
fi
if [ ! -f "$example" ]; then
  echo "demo: the build is done, but the example $example is not part of it yet; nothing to run."
  exit 0
fi

echo "demo: $host --sim --seconds 5 $example"
exec "$host" --sim --seconds 5 "$example"
