#!/usr/bin/env bash
# Runs a Windows executable under Wine in the project's Wine prefix: the cross-compiling
# emulator of the win32 build, so that ctest and test discovery run .exe files directly.
# Usage: scripts/wine-run.sh program.exe [arguments...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
wine_prefix_ready
wine_session_ready
exec wine "$@"
