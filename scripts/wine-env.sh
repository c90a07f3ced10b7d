# Wine settings of the project, sourced by scripts/wine-run.sh and scripts/test.sh.
# One Wine prefix under build/ serves every Win32 test run; it is made once, on first use.
# Sourcing defines the variables and the functions below; it starts nothing.

track_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$track_root/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers (they would ask for a download), no display needed.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset DISPLAY WAYLAND_DISPLAY

# Runs a command under a lock on the prefix, so that parallel test processes that all find
# something missing at once do not all set it up.
wine_locked() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (flock 9 && "$@") 9>"$WINEPREFIX.lock"
}

wine_prefix_exists() { [ -f "$WINEPREFIX/system.reg" ]; }

# Makes the prefix if it is not there yet.
wine_prefix_ready() {
  wine_prefix_exists && return 0
  wine_locked wine_prefix_make
}
wine_prefix_make() {
  wine_prefix_exists && return 0
  echo "wine: creating the Wine prefix $WINEPREFIX (once)" >&2
  wineboot --init </dev/null >/dev/null 2>&1 || { echo "wine: wineboot failed" >&2; return 1; }
  wineserver --wait
}

# True while the prefix's system processes (services.exe and the services it starts) run.
# Reads /proc directly: procps (pgrep) is not on every minimal machine.
wine_session_running() {
  local cmdline
  # The bracket keeps grep from matching its own command line.
  for cmdline in $(grep -l -a 'system32\\[s]ervices\.exe' /proc/[0-9]*/cmdline 2>/dev/null); do
    tr '\0' '\n' <"${cmdline%/cmdline}/environ" 2>/dev/null \
      | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}

# Starts the system processes detached from the caller's output. Started by a test process
# instead, they would keep its output pipes open, and ctest would wait for them to close.
wine_session_ready() {
  wine_session_running && return 0
  wine_locked wine_session_boot
}
wine_session_boot() {
  wine_session_running && return 0
  wine wineboot </dev/null >/dev/null 2>&1 || true
}

# Keeps one wineserver and the system processes running for the prefix, so each Wine
# process starts in tens of milliseconds instead of seconds.
wine_server_start() {
  wine_prefix_ready || return 1
  # Fails when a server already runs for the prefix; that one serves as well.
  wineserver --persistent </dev/null >/dev/null 2>&1 || true
  wine_session_ready
}

# Ends the prefix's wineserver and every Wine process that still runs on it.
wine_server_stop() {
  wineserver --kill 2>/dev/null || true
}
