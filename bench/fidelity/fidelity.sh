#!/usr/bin/env bash
# The bundled roads against the official road distances between the 81 provincial capitals: all
# 3,240 pairs, routed by the data set's own route type (as the planner and tarvik-route answer)
# and by distance, with the median, the 90th percentile and the ten worst pairs of each half (the
# tuning half: first plate code odd; the held-out half: even). The goal: median at most 3 % and
# 90th percentile at most 8 % on each half, no pair off by more than 25 %. The table counts no
# ferry over Izmit Bay or the Keban reservoir, so pairs are measured by the roads round them (the
# check compiles data/tr/src without those two ferries; tarvik-mkdata must be built too).
#
#   bench/fidelity/fidelity.sh [BUILD_DIR]      (default build; needs tarvik-route and the data
#                                                set built; scripts/deps.sh fidelity installs the
#                                                table's npm package)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
check=$here/../../data/tr/check/road_fidelity.js
for need in "$build/bin/tarvik-route" "$build/bin/tarvik-mkdata" "$build/data/tr/qivdata.ra"; do
  [ -e "$need" ] || { echo "fidelity: $need is missing (build the tools and the data set first)" >&2; exit 2; }
done
echo "== by the data set's route type"
node "$check" --build "$build"
echo "== by distance"
node "$check" --build "$build" --type distance
