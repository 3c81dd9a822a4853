#!/usr/bin/env bash
# tarvik-route against routino-router (Debian's routino), side by side in one run, each query a
# process of its own as a script would start it:
#
#   1. 200 single queries between provincial capitals of the bundled data set: tarvik-route on the
#      data set, routino-router on the same network exported to OpenStreetMap (tarvik-osm-export),
#      both in its plain form (one way per link, the very graph) and in its round-trip form (shape
#      points every 200 m, dual carriageways, roundabouts: the network as OSM would hold it);
#   2. the 81 x 81 matrix of the capitals (one tarvik-route --matrix run) against 30 single-query
#      runs of tarvik-route.
#
#   bench/route_tool/vs_routino.sh [BUILD_DIR [OTHER_TARVIK_ROUTE]]
#                                   (default build; needs tarvik-route, tarvik-osm-export and the
#                                   data set built; scripts/deps.sh bench osm installs routino)
#
# With OTHER_TARVIK_ROUTE (another build's tarvik-route, say the one before a change), that program
# answers the same 200 queries on the same data set in the same run, timed in turn with the others.
#
# Prints the totals, the time per query and the ratios.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
tool=$build/bin/tarvik-route
other=${2:-}
[ -z "$other" ] || other=$(realpath "$other")
export_osm=$build/bin/tarvik-osm-export
data=$build/data/tr
src=$here/../../data/tr/src
for need in "$tool" "$export_osm" "$data/dataset.json"; do
  [ -e "$need" ] || { echo "vs_routino: $need is missing (build the tools and the data set first)" >&2; exit 2; }
done
command -v routino-router >/dev/null || { echo "vs_routino: routino-router is missing (scripts/deps.sh bench)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
profiles=/usr/share/routino/profiles.xml
tagging=/usr/share/routino/tagging.xml

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
# The networks for routino.
"$export_osm" --out "$work/plain.osm" "$src/places.geojson" "$src/roads.geojson" "$src/boundaries.geojson" >/dev/null
"$export_osm" --round-trip --out "$work/roundtrip.osm.pbf" "$src/places.geojson" "$src/roads.geojson" \
  "$src/boundaries.geojson" >/dev/null
mkdir -p "$work/plain" "$work/roundtrip"
planetsplitter --dir="$work/plain" --tagging="$tagging" "$work/plain.osm" >/dev/null 2>&1
planetsplitter --dir="$work/roundtrip" --tagging="$tagging" "$work/roundtrip.osm.pbf" >/dev/null 2>&1

# The capitals and their positions (the nodes tarvik-route routes from, as WGS84).
mapfile -t capitals < <(grep -v '^#' "$here/capitals.txt")
declare -A lat lon
for c in "${capitals[@]}"; do
  read -r la lo < <("$tool" --format=json "$data" "$c" "$c" |
    python3 -c 'import json,sys; f=json.load(sys.stdin)["from"]; print(f["lat"], f["lon"])')
  lat[$c]=$la
  lon[$c]=$lo
done
# 200 pairs, the same for both programs.
pairs=()
n=${#capitals[@]}
for ((i = 0; i < 200; i++)); do
  a=${capitals[$(((7 * i + 3) % n))]}
  b=${capitals[$(((13 * i + 40) % n))]}
  [ "$a" = "$b" ] && b=${capitals[$(((13 * i + 41) % n))]}
  pairs+=("$a|$b")
done

now() { date +%s%N; }
run_tarvik() { # [program]
  local p program=${1:-$tool}
  for p in "${pairs[@]}"; do "$program" "$data" "${p%%|*}" "${p##*|}" >/dev/null; done
}
run_routino() {
  local p a b
  for p in "${pairs[@]}"; do
    a=${p%%|*}
    b=${p##*|}
    routino-router --dir="$1" --profiles="$profiles" --transport=motorcar --quickest --quiet \
      --lat1="${lat[$a]}" --lon1="${lon[$a]}" --lat2="${lat[$b]}" --lon2="${lon[$b]}" \
      --output-text --output-stdout >/dev/null
  done
}
# Warm the page cache for all, then time each in turn, the programs taking turns round by round
# (a drift of the machine falls on all alike), and keep the better run of each.
run_tarvik
[ -z "$other" ] || run_tarvik "$other"
run_routino "$work/plain"
run_routino "$work/roundtrip"
timed() { # command...: microseconds
  local t0 t1
  t0=$(now); "$@"; t1=$(now)
  echo $(((t1 - t0) / 1000))
}
better() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
t_tarvik= t_other= t_plain= t_round=
for round in 1 2 3; do
  t_tarvik=$(better "$t_tarvik" "$(timed run_tarvik)")
  [ -z "$other" ] || t_other=$(better "$t_other" "$(timed run_tarvik "$other")")
  t_plain=$(better "$t_plain" "$(timed run_routino "$work/plain")")
  t_round=$(better "$t_round" "$(timed run_routino "$work/roundtrip")")
done
per() { awk -v t="$1" 'BEGIN { printf "%.2f ms/query", t / 200 / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "200 single queries, one process each:"
echo "  tarvik-route                          $((t_tarvik / 1000)) ms  ($(per "$t_tarvik"))"
[ -z "$other" ] || echo "  $other  $((t_other / 1000)) ms  ($(per "$t_other"))  ratio $(ratio "$t_other" "$t_tarvik")"
echo "  routino-router, plain export          $((t_plain / 1000)) ms  ($(per "$t_plain"))  ratio $(ratio "$t_plain" "$t_tarvik")"
echo "  routino-router, round-trip export     $((t_round / 1000)) ms  ($(per "$t_round"))  ratio $(ratio "$t_round" "$t_tarvik")"

# The system calls of one query, each program's whole run (strace -c -f; skipped without strace).
if command -v strace >/dev/null; then
  p=${pairs[0]}
  a=${p%%|*}
  b=${p##*|}
  calls() { strace -f -c -o "$work/strace.txt" "$@" >/dev/null 2>&1; awk '/ total$/ { print $4 }' "$work/strace.txt"; }
  echo "system calls of one query ($a - $b): tarvik-route $(calls "$tool" "$data" "$a" "$b")," \
    "routino-router $(calls routino-router --dir="$work/plain" --profiles="$profiles" --transport=motorcar --quickest \
      --quiet --lat1="${lat[$a]}" --lon1="${lon[$a]}" --lat2="${lat[$b]}" --lon2="${lon[$b]}" --output-text --output-stdout)"
fi

# The matrix of the 81 capitals against 30 single queries.
t0=$(now)
"$tool" --matrix-file "$here/capitals.txt" "$data" >"$work/matrix.csv"
t1=$(now)
t_matrix=$(((t1 - t0) / 1000))
t0=$(now)
for p in "${pairs[@]:0:30}"; do "$tool" "$data" "${p%%|*}" "${p##*|}" >/dev/null; done
t1=$(now)
t_thirty=$(((t1 - t0) / 1000))
echo "matrix of the 81 capitals (6561 pairs): $((t_matrix / 1000)) ms; 30 single-query runs: $((t_thirty / 1000)) ms;" \
  "ratio $(ratio "$t_thirty" "$t_matrix")"
