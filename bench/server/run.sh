#!/usr/bin/env bash
# tarvik-server beside osrm-routed (OSRM 5.27.1, contraction hierarchies) on the same roads: the
# bundled network, and for OSRM its round-trip export with Tarvik's class speeds. wrk with 1,000
# random place pairs, 10 s runs at 1, 16 and 64 connections, keep-alive and Connection: close,
# /route/v1 with overview=false and with overview=full&steps=true, and /table/v1 for the 81
# provinces' largest places (at their nodes, and beside them, so that each coordinate snaps between
# two nodes and the table counts its pieces of road); requests per second and p99 side by side, the
# ratio, and the memory of each server. Only ratios of one run mean anything: the figures move with
# the machine's load.
#
#   bench/server/run.sh [BUILD] [--seconds N] [--soak]     (--soak: 10 minutes at 256 connections)
# Needs: wrk (scripts/deps.sh server), the OSRM peer in ../shared/peers/osrm (or OSRM_DIR).
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$src/build
seconds=10
soak=0
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift ;;
    --soak) soak=1 ;;
    *) build=$1 ;;
  esac
  shift
done
osrm=${OSRM_DIR:-$src/../shared/peers/osrm}
[ -x "$osrm/bin/osrm-routed" ] || osrm=/work/shared/peers/osrm
for tool in wrk python3 "$osrm/bin/osrm-routed" "$build/bin/tarvik-server" "$build/bin/tarvik-osm-export"; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik_server_bench.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/bin/tarvik-osm-export" --round-trip --out "$work/tr.osm.pbf" "$src"/data/tr/src/*.geojson >/dev/null
(cd "$work" && "$osrm/bin/osrm-extract" -p "$osrm/tarvik.lua" tr.osm.pbf >extract.log 2>&1 &&
  "$osrm/bin/osrm-contract" tr.osrm >contract.log 2>&1)

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
ours_port=$(free_port)
"$build/bin/tarvik-server" --listen=127.0.0.1:$ours_port --no-access-log "$build/data/tr" 2>"$work/ours.log" &
pids+=($!); ours_pid=$!
osrm_port=$(free_port)
"$osrm/bin/osrm-routed" --ip 127.0.0.1 --port $osrm_port --algorithm ch "$work/tr.osrm" >"$work/osrm.log" 2>&1 &
pids+=($!); osrm_pid=$!
for port in $ours_port $osrm_port; do
  for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$port/route/v1/driving/32.85,39.92;28.95,41.01?overview=false" >/dev/null && break
    sleep 0.1
  done
done

places=$src/data/tr/src/places.geojson
python3 "$src/bench/server/queries.py" "$places" pairs 1000 1 overview=false >"$work/plain.txt"
python3 "$src/bench/server/queries.py" "$places" pairs 1000 1 'overview=full&steps=true' >"$work/full.txt"
python3 "$src/bench/server/queries.py" "$places" capitals >"$work/table.txt" 2>/dev/null
python3 "$src/bench/server/queries.py" "$places" capitals beside >"$work/beside.txt" 2>/dev/null

# One wrk run: prints "rps p99_ms errors".
measure() {  # port paths connections close
  local threads=$(( $3 < 4 ? $3 : 4 )) header=()
  [ "$4" = close ] && header=(-H "Connection: close")
  PATHS=$2 wrk -t$threads -c$3 -d${seconds}s --timeout 5s "${header[@]}" -s "$src/bench/server/paths.lua" \
    "http://127.0.0.1:$1" | awk '/^RESULT/ { split($2,a,"="); split($4,b,"="); split($5,c,"="); split($6,d,"=");
      printf "%s %s %d\n", a[2], b[2], c[2] + d[2] }'
}
rss() { awk '/VmRSS/ { print $2 / 1024 }' /proc/$1/status; }

if [ $soak -eq 1 ]; then
  echo "soak: 10 minutes at 256 connections, keep-alive, /route/v1 overview=full&steps=true"
  before=$(rss $ours_pid)
  seconds=600
  read -r rps p99 errors < <(measure $ours_port "$work/full.txt" 256 keep)
  echo "tarvik-server: $rps req/s, p99 $p99 ms, $errors errors; memory $before MiB before, $(rss $ours_pid) MiB after"
  exit 0
fi

printf '%-34s %5s %6s | %10s %8s | %10s %8s | %6s\n' query conns conn tarvik_rps p99_ms osrm_rps p99_ms ratio
for query in plain full table beside; do
  for conns in 1 16 64; do
    for mode in keep close; do
      read -r ours_rps ours_p99 ours_err < <(measure $ours_port "$work/$query.txt" $conns $mode)
      read -r osrm_rps osrm_p99 osrm_err < <(measure $osrm_port "$work/$query.txt" $conns $mode)
      ratio=$(python3 -c "print(f'{$ours_rps / max($osrm_rps, 0.001):.2f}')")
      label=$query; [ $query = plain ] && label="route overview=false"
      [ $query = full ] && label="route overview=full&steps=true"; [ $query = table ] && label="table 81x81"
      [ $query = beside ] && label="table 81x81 between nodes"
      printf '%-34s %5s %6s | %10s %8s | %10s %8s | %6s' "$label" $conns $mode $ours_rps $ours_p99 $osrm_rps $osrm_p99 $ratio
      [ "$ours_err$osrm_err" = 00 ] && echo || echo "  (errors: tarvik $ours_err, osrm $osrm_err)"
    done
  done
done
echo "memory (VmRSS): tarvik-server $(rss $ours_pid) MiB, osrm-routed $(rss $osrm_pid) MiB"
