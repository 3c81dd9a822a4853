#!/usr/bin/env bash
# The start-up of the command-line tools beside routino's, in one run on the same core:
#
#   bench/route_tool/help_vs_routino.sh [BUILD_DIR] [--cores LIST] [--runs N] [--table]
#
# Each program prints its usage (`--help`): the work a process does before it reads anything,
# which a script pays at each query. Pairs: tarvik-route beside routino-router, tarvik-mkdata beside
# planetsplitter (routino's map compiler). For each program, N runs (default 500) under
# `perf stat` give the CPU time (task-clock: the kernel's exec, mapping and page faults included)
# and the page faults a run, alternating the two sides in rounds so that both see the same state
# of the machine, the best round counted; callgrind counts the instructions of one run (user space:
# the loader, the C and C++ start-up, main). --table prints the rows in bench/ratios.sh's form.
# Needs linux-perf and valgrind (scripts/deps.sh bench).
set -euo pipefail
build=build
cores=2
runs=500
table=0
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --table) table=1; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) build=$1; shift ;;
  esac
done
bin=$(cd "$build" && pwd)/bin
for need in perf valgrind routino-router planetsplitter taskset; do
  command -v "$need" >/dev/null || { echo "help_vs_routino: $need is missing (scripts/deps.sh bench)" >&2; exit 2; }
done
for tool in tarvik-route tarvik-mkdata; do
  [ -x "$bin/$tool" ] || { echo "help_vs_routino: $bin/$tool is missing (build the tools first)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CPU time in ms and page faults of one run, as the mean over N runs: "MS FAULTS".
cpu() {
  taskset -c "$cores" perf stat -x, -o "$work/stat" -r "$runs" -e task-clock,page-faults "$@" --help \
    >/dev/null 2>&1 || { echo "help_vs_routino: $1 --help failed" >&2; exit 1; }
  awk -F, '$3 == "task-clock" { ms = $1 } $3 == "page-faults" { pf = $1 } END { printf "%.4f %d\n", ms, pf }' "$work/stat"
}
# Instructions of one run (callgrind's count).
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" --help 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }'
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b ? a : b) }'; }

pairs=("tarvik-route|routino-router" "tarvik-mkdata|planetsplitter")
for pair in "${pairs[@]}"; do
  ours=${pair%%|*}
  peer=${pair##*|}
  best_ours= best_peer=
  for round in 1 2 3; do
    read -r ms pf < <(cpu "$bin/$ours")
    best_ours=$(min "${best_ours:-$ms}" "$ms")
    pf_ours=$pf
    read -r ms pf < <(cpu "$peer")
    best_peer=$(min "${best_peer:-$ms}" "$ms")
    pf_peer=$pf
  done
  ir_ours=$(instructions "$bin/$ours")
  ir_peer=$(instructions "$peer")
  if [ "$table" = 1 ]; then
    awk -v o="$ours" -v p="$peer" -v a="$best_ours" -v b="$best_peer" -v pa="$pf_ours" -v pb="$pf_peer" \
      -v ia="$ir_ours" -v ib="$ir_peer" 'BEGIN {
        printf "%s --help, CPU time\t%.0f us\t%s --help\t%.0f us\t%.2fx\t%d vs %d page faults\n", o, a * 1000, p, b * 1000, a / b, pa, pb
        printf "%s --help, instructions\t%.3f M\t%s --help\t%.3f M\t%.2fx\t\n", o, ia / 1e6, p, ib / 1e6, ia / ib }'
  else
    awk -v o="$ours" -v p="$peer" -v a="$best_ours" -v b="$best_peer" -v pa="$pf_ours" -v pb="$pf_peer" \
      -v ia="$ir_ours" -v ib="$ir_peer" 'BEGIN {
        printf "%-14s --help: %4.0f us CPU, %3d page faults, %.3f M instructions\n", o, a * 1000, pa, ia / 1e6
        printf "%-14s --help: %4.0f us CPU, %3d page faults, %.3f M instructions\n", p, b * 1000, pb, ib / 1e6
        printf "  ratio: CPU time %.2fx, instructions %.2fx\n", a / b, ia / ib }'
  fi
done
