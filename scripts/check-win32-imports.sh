#!/usr/bin/env bash
# Checks that the Windows binaries (.dll, .exe) under the given folders import no DLL of the
# MinGW-w64 toolchain (libstdc++-6.dll, libgcc_s_dw2-1.dll, libwinpthread-1.dll, ...): those
# are not on a user's machine, so the run-times must be linked in statically.
# Usage: scripts/check-win32-imports.sh FOLDER...
set -euo pipefail

objdump=i686-w64-mingw32-objdump
# The DLLs that the toolchain ships, by lower-case name.
toolchain_dlls=$(find /usr/lib/gcc/i686-w64-mingw32 /usr/i686-w64-mingw32 -iname '*.dll' \
  -printf '%f\n' 2>/dev/null | tr '[:upper:]' '[:lower:]' | sort -u)

checked=0
bad=0
while IFS= read -r -d '' binary; do
  imports=$("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
  checked=$((checked + 1))
  for dll in $imports; do
    if grep -qxF "$(tr '[:upper:]' '[:lower:]' <<<"$dll")" <<<"$toolchain_dlls"; then
      echo "check-win32-imports: $binary imports the toolchain's $dll" >&2
      bad=$((bad + 1))
    fi
  done
done < <(find "$@" -path '*/CMakeFiles' -prune -o -type f \( -iname '*.dll' -o -iname '*.exe' \) \
  -print0 2>/dev/null)

if [ "$checked" -eq 0 ]; then
  echo "check-win32-imports: no Windows binaries found in $*" >&2
  exit 1
fi
echo "check-win32-imports: $checked binaries, $bad imports of toolchain DLLs"
[ "$bad" -eq 0 ]
