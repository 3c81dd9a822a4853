#!/usr/bin/env bash
# Every benchmark beside its peer or floor, in one run on pinned cores, as one table of ratios:
#
#   bench/ratios.sh [BENCH_BUILD] [--cores LIST] [--repetitions N] [--with-startup] [--with-osm]
#                   [--with-routino]
#
# BENCH_BUILD is a bench build (make bench makes build-bench). Each benchmark program runs under
# taskset on the given cores (default 2,3) with N repetitions (default 3) and reports the minimum
# of each measure, so that the two sides of a ratio come from the same program run. These use the
# programs of the normal build in build/: --with-startup adds the tools' start-up (`--help`) beside
# routino's programs (bench/route_tool/help_vs_routino.sh), --with-osm the OpenStreetMap import
# beside `osmium cat` from 0.3 to 6 M nodes (bench/osm/import_vs_osmium.py), and --with-routino
# runs the route tool against routino (bench/route_tool/vs_routino.sh; slow). Not part of CI: the
# figures depend on the machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=build-bench
cores=2,3
reps=3
routino=0
startup=0
osm=0
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --repetitions) reps=$2; shift 2 ;;
    --with-routino) routino=1; shift ;;
    --with-startup) startup=1; shift ;;
    --with-osm) osm=1; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) build=$1; shift ;;
  esac
done
bin=$(cd "$build" && pwd)/bin
[ -d "$bin" ] || { echo "ratios: no $build/bin (make bench builds it)" >&2; exit 2; }
command -v taskset >/dev/null || { echo "ratios: taskset is missing (util-linux)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one benchmark program; its JSON goes to $work/NAME.json.
run() {
  local name=$1
  shift
  if [ ! -x "$bin/$name" ]; then
    echo "ratios: $name was not built; its rows are left out" >&2
    return 0
  fi
  taskset -c "$cores" "$bin/$name" --benchmark_repetitions="$reps" --benchmark_out="$work/$name.json" \
    --benchmark_out_format=json "$@" >/dev/null 2>&1 || echo "ratios: $name failed" >&2
}
run bench_route_search
run bench_name_lookup
run bench_line_simplify
run bench_data_load
run bench_map_draw
# The programs' rows (tab-separated: measure, time, peer, peer time, ratio, note) go to $work/rows.tsv.
tools=$here/../build
if [ "$startup" = 1 ]; then
  bash "$here/route_tool/help_vs_routino.sh" "$tools" --cores "${cores%%,*}" --table >>"$work/rows.tsv" ||
    echo "ratios: help_vs_routino failed" >&2
fi
if [ "$osm" = 1 ]; then
  python3 "$here/osm/import_vs_osmium.py" --build "$tools" --cores "$cores" --repetitions "$reps" --table \
    >>"$work/rows.tsv" || echo "ratios: import_vs_osmium failed" >&2
fi

python3 - "$work" "$cores" "$reps" <<'EOF'
import json, os, sys

work, cores, reps = sys.argv[1:4]
best = {}      # benchmark name -> minimum real time in ns over the repetitions
counters = {}  # benchmark name -> counters of its first repetition
UNIT = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
for f in sorted(os.listdir(work)):
    if not f.endswith(".json"):
        continue
    try:
        data = json.load(open(os.path.join(work, f)))
    except ValueError:
        print("ratios: %s wrote no JSON" % f, file=sys.stderr)
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        name = b["run_name"]
        t = b["real_time"] * UNIT[b.get("time_unit", "ns")]
        best[name] = min(best.get(name, t), t)
        counters.setdefault(name, b)


def fmt(ns):
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


rows = []


def row(measure, name, peer_label=None, peer=None, note=""):
    t = best.get(name)
    if t is None:
        return
    p = best.get(peer) if peer else None
    ratio = "%.2fx" % (t / p) if p else "-"
    rows.append((measure, fmt(t), peer_label or "-", fmt(p) if peer else "-", ratio, note))


row("full tree, 65,535-node grid", "BM_FullTree", "Boost BGL dijkstra", "BM_BoostDijkstraFullTree")
row("full tree, 65,535-node grid", "BM_FullTree", "binary-heap Dijkstra", "BM_BinaryHeapDijkstraFullTree")
row("full tree, 65,535-node grid", "BM_FullTree", "one pass over the edges", "BM_FlatEdgePassFloor")
row("fresh random query", "BM_FreshQuery", "Boost BGL full tree", "BM_BoostDijkstraFullTree")
kept = counters.get("BM_KeptTreeRoute", {}).get("links/route")
row("kept-tree route", "BM_KeptTreeRoute", note="%.0f links a route" % kept if kept else "")
row("kept-tree answer", "BM_KeptTreeAnswer")
row("network load, 65,535-node grid", "BM_LoadNetwork")
row("prefix lookup, 65,535 names", "BM_FindPlaceOrdinal", "std::lower_bound", "BM_LowerBoundSortedKeys")
row("prefix lookup, 65,535 names", "BM_FindPlaceOrdinal", "SQLite index", "BM_SqlitePrefix")
size = counters.get("BM_TableSize/iterations:1", {})
if size:
    rows.append(("name table size", "%.0f bytes" % size["table_bytes"], "zstd -19 of the keys",
                 "%.0f bytes" % size["zstd19_bytes"], "%.2fx" % (size["table_bytes"] / size["zstd19_bytes"]), ""))
for n in ("1000", "16384", "256000"):
    row("SimplifyLine, zigzag of %s points" % n, "BM_SimplifyZigzag/" + n, "one pass over the points",
        "BM_OnePassFloor/" + n)
small, large = best.get("BM_SimplifyZigzag/1000"), best.get("BM_SimplifyZigzag/256000")
if small and large:
    rows.append(("SimplifyLine growth, 256x the points", fmt(large), "1,000 points x 256", fmt(small * 256),
                 "%.2fx" % (large / (small * 256)), "1.00x: linear"))
row("Turkey network load", "BM_LoadTurkeyNetwork", "reading its files", "BM_ReadTurkeyFiles")
row("Turkey route data load (check and load)", "BM_LoadTurkeyRouteData", "reading every file", "BM_ReadTurkeyDataSet")
row("Turkey compile", "BM_CompileTurkey", "parsing its GeoJSON", "BM_ParseTurkeyGeoJson")
row("map redraw, whole network", "BM_MapViewWholeNetwork", "Cairo, same segments", "BM_CairoSameSegmentsWholeNetwork")
row("map redraw, a tenth", "BM_MapViewZoomedTenth", "Cairo, same segments", "BM_CairoSameSegmentsZoomedTenth")
if os.path.exists(os.path.join(work, "rows.tsv")):
    for tsv in open(os.path.join(work, "rows.tsv")):
        fields = tsv.rstrip("\n").split("\t")
        if len(fields) >= 5:
            rows.append(tuple((fields + [""])[:6]))

print("cores %s, %s repetitions each, minimum; ratio = measure / peer" % (cores, reps))
head = ("measure", "time", "peer", "peer time", "ratio", "")
widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(6)]
line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
print(line(head))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
EOF

if [ "$routino" = 1 ]; then
  echo
  echo "== tarvik-route against routino (bench/route_tool/vs_routino.sh)"
  taskset -c "$cores" bash "$here/route_tool/vs_routino.sh" "$here/../build"
fi
