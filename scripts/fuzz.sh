#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz build for a bounded time on a copy of its seed corpus.
# Fails when any target reports a finding (a crash, a sanitizer report, a leak or a timeout).
set -euo pipefail
build=${1:-build-fuzz}
# Absolute paths: some targets change the working directory (the result screen writes its listing
# there), and libFuzzer reads the corpus and writes artifacts by these paths while they run.
build=$(cd "$build" && pwd)
seconds=${2:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target"); name=${name#fuzz_}
  seeds="$top/fuzz/$name/corpus"
  work="$build/fuzz-work/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  [ -d "$seeds" ] && cp -rn "$seeds"/. "$work/corpus/" 2>/dev/null || true
  dict=()
  [ -f "$top/fuzz/$name/dict" ] && dict=(-dict="$top/fuzz/$name/dict")
  echo "== fuzz $name for ${seconds}s"
  if ! "$target" "$work/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/artifacts/" -print_final_stats=1 "${dict[@]}" 2>"$work/log.txt"; then
    echo "fuzz $name: FINDING (see $work/log.txt and $work/artifacts/)"
    tail -n 40 "$work/log.txt"
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::new_units_added' "$work/log.txt" || true
  fi
done
exit $status
