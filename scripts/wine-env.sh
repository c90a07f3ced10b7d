# Wine settings of the project, sourced by scripts/wine-run.sh and scripts/test.sh.
# One Wine prefix under build/ serves every Win32 test run; it is made once, on first use.
# Sourcing defines the variables and three functions; it starts nothing.

track_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$track_root/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers (they would ask for a download), no display needed.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset DISPLAY WAYLAND_DISPLAY

# Makes the prefix if it is not there yet. Parallel test processes may all find it missing
# at once; a lock lets exactly one of them make it while the others wait.
wine_prefix_ready() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine: creating the Wine prefix $WINEPREFIX (once)" >&2
      wineboot --init >/dev/null 2>&1 || { echo "wine: wineboot failed" >&2; exit 1; }
      wineserver --wait
    fi
  ) 9>"$WINEPREFIX.lock"
}

# Keeps one wineserver running for the prefix, so each Wine process starts in tens of
# milliseconds instead of seconds.
wine_server_start() {
  wine_prefix_ready || return 1
  # Fails when a server already runs for the prefix; that one serves as well.
  wineserver --persistent 2>/dev/null || true
}

# Ends the prefix's wineserver and every Wine process that still runs on it.
wine_server_stop() {
  wineserver --kill 2>/dev/null || true
}
