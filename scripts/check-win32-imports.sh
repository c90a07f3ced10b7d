#!/usr/bin/env bash
# Checks that the Windows binaries (.dll, .exe) under the given folders import system DLLs
# only: a DLL of the MinGW-w64 toolchain (libstdc++-6.dll, libgcc_s_dw2-1.dll,
# libwinpthread-1.dll, ...) or of a library is not on a user's machine, so the run-times and
# libraries must be linked in statically.
# Usage: scripts/check-win32-imports.sh FOLDER...
set -euo pipefail

objdump=i686-w64-mingw32-objdump
# The system DLLs that the binaries may import, by lower-case name: the kernel and the C
# run-time, the multimedia timer (winmm), sockets, and the usual Win32 DLLs.
system_dlls="kernel32.dll msvcrt.dll winmm.dll ws2_32.dll mswsock.dll advapi32.dll user32.dll
shell32.dll ole32.dll bcrypt.dll ntdll.dll"
# The DLLs that the toolchain ships, by lower-case name, to say so when one is imported.
toolchain_dlls=$(find /usr/lib/gcc/i686-w64-mingw32 /usr/i686-w64-mingw32 -iname '*.dll' \
  -printf '%f\n' 2>/dev/null | tr '[:upper:]' '[:lower:]' | sort -u)

checked=0
bad=0
while IFS= read -r -d '' binary; do
  imports=$("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
  checked=$((checked + 1))
  for dll in $imports; do
    lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
    if grep -qxF "$lower" <<<"$(tr ' ' '\n' <<<"$system_dlls")"; then
      continue
    fi
    if grep -qxF "$lower" <<<"$toolchain_dlls"; then
      echo "check-win32-imports: $binary imports the toolchain's $dll" >&2
    else
      echo "check-win32-imports: $binary imports $dll, which is not a system DLL" >&2
    fi
    bad=$((bad + 1))
  done
done < <(find "$@" -path '*/CMakeFiles' -prune -o -type f \( -iname '*.dll' -o -iname '*.exe' \) \
  -print0 2>/dev/null)

if [ "$checked" -eq 0 ]; then
  echo "check-win32-imports: no Windows binaries found in $*" >&2
  exit 1
fi
echo "check-win32-imports: $checked binaries, $bad imports of DLLs other than system ones"
[ "$bad" -eq 0 ]
