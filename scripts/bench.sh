#!/usr/bin/env bash
# Runs every benchmark program that the bench build made (bench_* in bin/).
set -euo pipefail
build=${1:-build-bench}
echo "cores: $(nproc)"
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
