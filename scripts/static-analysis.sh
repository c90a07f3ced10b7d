#!/usr/bin/env bash
# Static analysis of the tree, each check a stage; exits non-zero when any finds something.
#   format     every C++ file of the repository follows .clang-format (clang-format
#              --dry-run -Werror)
#   clang-tidy the product code (frame, tracker, survey, controller, driver, platform, recording,
#              recorder, sim, trackhost, examples) against .clang-tidy, with the compile
#              commands of a native build
#   cppcheck   the same files: --enable=warning,performance,portability, with the
#              suppressions of scripts/cppcheck-suppressions.txt (each with its reason)
# The tests are formatted but not linted: GoogleTest's macros and the tests' case tables
# are static objects and deliberate misuse that the lint families would report throughout.
#
#   scripts/static-analysis.sh [format|clang-tidy|cppcheck ...]   (default: all three)
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=$(nproc)
build=build/static-analysis
mkdir -p build
checks=("$@")
[ ${#checks[@]} -eq 0 ] && checks=(format clang-tidy cppcheck)

failed=()
stage() {
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then
    echo "=== $name: clean"
  else
    echo "=== $name: FAILED"
    failed+=("$name")
  fi
}

check_format() {
  git ls-files -z '*.cpp' '*.h' | xargs -0 -n 20 -P "$jobs" clang-format --dry-run -Werror
}

# The compile commands of a native configuration, restricted to the product code.
product_commands() {
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DTRACK_TESTS=OFF >"$build-configure.log" 2>&1 || { cat "$build-configure.log"; return 1; }
  python3 - "$build" <<'PY'
import json, os, re, sys
build = sys.argv[1]
root = os.getcwd() + os.sep
product = re.compile(re.escape(root) + r"(frame|tracker|survey|controller|driver|platform|recording|recorder|sim|trackhost|examples)/")
commands = [c for c in json.load(open(os.path.join(build, "compile_commands.json")))
            if product.match(c["file"])]
os.makedirs(os.path.join(build, "product"), exist_ok=True)
json.dump(commands, open(os.path.join(build, "product", "compile_commands.json"), "w"), indent=1)
print("\n".join(sorted({c["file"] for c in commands})),
      file=open(os.path.join(build, "product", "files.txt"), "w"))
PY
}

check_tidy() {
  product_commands || return 1
  # Every warning is an error (.clang-tidy); any failing file fails xargs.
  xargs -P "$jobs" -n 2 clang-tidy -p "$build/product" --quiet <"$build/product/files.txt" \
    2> >(grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter' >&2)
}

check_cppcheck() {
  product_commands || return 1
  cppcheck --project="$build/product/compile_commands.json" \
    --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
    --suppressions-list=scripts/cppcheck-suppressions.txt -j "$jobs" --quiet
}

for check in "${checks[@]}"; do
  case $check in
    format) stage format check_format ;;
    clang-tidy) stage clang-tidy check_tidy ;;
    cppcheck) stage cppcheck check_cppcheck ;;
    *) echo "static-analysis: unknown check $check (format, clang-tidy, cppcheck)"; exit 2 ;;
  esac
done

if [ ${#failed[@]} -eq 0 ]; then
  echo "static-analysis: clean"
else
  echo "static-analysis: findings in ${failed[*]}"
fi
[ ${#failed[@]} -eq 0 ]
