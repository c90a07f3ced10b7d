#!/usr/bin/env bash
# Installs what the native and the Win32 builds and their tests need, on Debian, as root.
# Does nothing for packages that are already there, so it is cheap to run before every build.
set -euo pipefail

# zlib compresses the recorder's recordings; the Windows build links its MinGW-w64 build statically.
# libboost-dev (Boost.Beast) and libjs-three build trackhost's live view; chromium and nodejs
# run its browser tests (scripts/install-browser-tests.sh adds puppeteer-core from npm).
# libcli11-dev declares trackhost's command line; libeigen3-dev solves the room survey's least
# squares. Both are header-only and serve the Win32 build as well. locales brings localedef's
# sources, from which the tests build a comma-decimal locale of their own. tmux is the real
# terminal in which the tests look at trackhost's live screen.
native_pkgs=(cmake g++ make googletest libgtest-dev libgmock-dev pkg-config zlib1g-dev libboost-dev
  libcli11-dev libeigen3-dev locales libjs-three chromium nodejs tmux)
win32_pkgs=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix wine wine32 libz-mingw-w64-dev)
extra_pkgs=("$@")

missing=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

want_win32=1
[ "${TRACK_NO_WIN32:-0}" = 1 ] && want_win32=0

for p in "${native_pkgs[@]}" "${extra_pkgs[@]}"; do have "$p" || missing+=("$p"); done
# Debian's nodejs comes without npm, which is its own package there; a Node.js that brings
# its own npm (as NodeSource's does) conflicts with that package, so it is asked for only
# when no npm is found.
command -v npm >/dev/null || have npm || missing+=(npm)
if [ "$want_win32" = 1 ]; then
  for p in "${win32_pkgs[@]}"; do have "$p" || missing+=("$p"); done
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" != 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "install-deps: run this script as root (or install them) and try again." >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ "$want_win32" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
