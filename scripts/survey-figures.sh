#!/usr/bin/env bash
# The room survey's figures (docs/survey.md), measured through the installed trackhost,
# plug-in, simulator and correction library of dist/linux: the simulated 10 x 8 x 10 ft room
# surveyed at 27 points, every correction fit the survey offers written in turn, and the
# device's positions on a separate 125-point test grid before alignment, after alignment
# and after each correction; how far the alignment alone lands from the simulated frame,
# with and without the distortion; and the same of the frame fitted together with the
# distortion (--survey-frame joint). Not a timed test: it takes a few minutes.
#   scripts/survey-figures.sh [WORK_FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/survey-figures}
host=$root/dist/linux/trackhost
if [ ! -x "$host" ]; then
    echo "no $host: build and install linux-release first (cmake --preset linux-release," \
         "cmake --build --preset linux-release, cmake --install build/linux-release)" >&2
    exit 1
fi
exec python3 "$root/tests/trackhost/e2e/survey_road.py" --figures --host "$host" \
    --cases "$root/tests/trackhost/e2e/cases" --work "$work"
