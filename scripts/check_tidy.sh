#!/usr/bin/env bash
# clang-tidy (the checks of .clang-tidy) over the program's own sources: the layers and tools/, not
# the tests, benchmarks, fuzz targets or the web page's glue. It reads the compile commands of a
# build tree (made when missing) and runs in parallel; any finding fails.
#   scripts/check_tidy.sh [BUILD_DIR]        TIDY_JOBS: parallel runs (default: the CPUs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
if [[ ! -f "$build/compile_commands.json" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
log=$(mktemp "${TMPDIR:-/tmp}/tarvik_tidy.XXXXXX")
trap 'rm -f "$log"' EXIT
dirs="platform|network|names|dataset|itinerary|service|screen|map|presentation|control|tools"
status=0
# The compile commands are GCC's: clang's -Wconversion also holds -Wsign-conversion, which the
# build leaves off (CMakeLists.txt); GCC-only warning switches of the optimised builds are not
# clang's to know.
run-clang-tidy -quiet -j "${TIDY_JOBS:-$(nproc)}" -p "$build" -extra-arg=-Wno-sign-conversion -extra-arg=-Wno-unknown-warning-option "^$root/($dirs)/.*\\.cpp\$" >"$log" 2>&1 || status=$?
if [[ $status -ne 0 ]] || grep -qE '(warning|error):' "$log"; then
  grep -E -A3 '(warning|error):' "$log" >&2 || tail -20 "$log" >&2
  echo "check_tidy: clang-tidy has findings (above)" >&2
  exit 1
fi
