#!/usr/bin/env bash
# The map compiler on places far from any road: one short road in a corner of a 1,500 km by 700 km
# area and PLACES places spread over all of it, so that nearly every place is joined to its nearest
# road node by a connector. Prints the wall time and the peak memory of each program given.
#
#   bench/mkdata/far_places.sh PLACES MKDATA [MKDATA...]
#
# With two programs (an older build and this one) the run compares them side by side on the same
# input and gives the ratio of their times.
set -euo pipefail
places=${1:?number of places}
shift
[ $# -ge 1 ] || { echo "usage: $0 PLACES MKDATA [MKDATA...]" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$places" > "$work/in.geojson" <<'PY'
import sys, json
n = int(sys.argv[1])
features = [{"type": "Feature", "properties": {"class": 2, "name": "D100"},
             "geometry": {"type": "LineString", "coordinates": [[26.0, 36.0], [26.2, 36.1], [26.4, 36.0]]}}]
side = int(n ** 0.5) + 1
for i in range(n):
    lon = 26.0 + 18.0 * (i % side) / side
    lat = 36.0 + 6.0 * (i // side) / side
    features.append({"type": "Feature", "properties": {"name": "Place %d" % i},
                     "geometry": {"type": "Point", "coordinates": [round(lon, 6), round(lat, 6)]}})
json.dump({"type": "FeatureCollection", "features": features}, sys.stdout)
PY
first=""
for program in "$@"; do
  rm -rf "$work/out"
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/mem" "$program" --out "$work/out" "$work/in.geojson" >/dev/null 2>"$work/err" || true
  end=$(date +%s.%N)
  seconds=$(echo "$end - $start" | bc)
  printf '%s: %d places, %.2f s, %d MB peak; %s\n' "$program" "$places" "$seconds" \
    $(( $(tail -1 "$work/mem") / 1024 )) "$(head -c 200 "$work/err" | tr '\n' ' ')"
  if [ -z "$first" ]; then first=$seconds; else
    printf 'ratio (first / this): %.1f\n' "$(echo "$first / $seconds" | bc -l)"
  fi
done
