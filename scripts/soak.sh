#!/usr/bin/env bash
# The soak run: one headless tarvik process plans ROUTES routes between random places of the Turkey
# data set through a key script (with F4, F3, F5 and F8 on some of them); its memory must stay flat
# after the first hundred routes. Then a short script runs under valgrind memcheck, which must
# report no error and no leak.
#   scripts/soak.sh [BUILD] [ROUTES] [VALGRIND_ROUTES]
# Memory: the peak resident size (VmHWM) of a run that quits after the first 100 routes is compared
# with that of the whole run; the difference must stay under SOAK_SLACK_KB. The program holds the
# whole key script in memory (about 2 kB a route), so the short run is given the same script with
# the quit keys after route 100: both hold the same script, and only the routes differ.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
routes=${2:-10000}
vgroutes=${3:-5}
slack=${SOAK_SLACK_KB:-1024}
data="$build/data/tr"
bin="$build/bin"
for f in "$bin/tarvik" "$bin/tarvik-soakkeys" "$data/qivdata.ra"; do
  [ -e "$f" ] || { echo "soak: $f is missing (build first)"; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik_soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$data" "$work/data"   # the program rewrites params.ra; the build's copy stays as built

# Runs the program on a key script in the work folder, sampling its memory. Prints
# "<exit status> <peak kB> <first kB> <last kB> <samples> <seconds>".
run_sampled() {
  local keys=$1 start end
  start=$(date +%s.%N)
  (cd "$work" && exec "$bin/tarvik" --display=headless "--keys-file=$keys" "$work/data") >"$work/out.txt" 2>&1 &
  local pid=$! hwm=0 first=0 last=0 samples=0 rss line
  while kill -0 "$pid" 2>/dev/null; do
    if line=$(grep -E '^(VmHWM|VmRSS):' "/proc/$pid/status" 2>/dev/null); then
      h=$(awk '/VmHWM/ {print $2}' <<<"$line"); rss=$(awk '/VmRSS/ {print $2}' <<<"$line")
      if [ -n "$h" ] && [ -n "$rss" ]; then
        hwm=$h; last=$rss; samples=$((samples + 1))
        [ "$first" -eq 0 ] && first=$rss
      fi
    fi
    sleep 0.02
  done
  local status=0
  wait "$pid" || status=$?
  end=$(date +%s.%N)
  echo "$status $hwm $first $last $samples $(awk "BEGIN {printf \"%.1f\", $end - $start}")"
}

"$bin/tarvik-soakkeys" "$work/data" "$routes" 1 >"$work/keys.txt"
{ head -n 100 "$work/keys.txt"; printf '{Esc}y'; tail -n +101 "$work/keys.txt"; } >"$work/keys100.txt"

read -r s100 hwm100 _ _ _ t100 < <(run_sampled "$work/keys100.txt")
read -r sall hwmall firstall lastall samples tall < <(run_sampled "$work/keys.txt")
echo "soak: 100 routes: exit $s100, peak ${hwm100} kB, ${t100} s"
echo "soak: $routes routes: exit $sall, peak ${hwmall} kB, resident first ${firstall} kB last ${lastall} kB ($samples samples), ${tall} s"
status=0
if [ "$s100" -ne 0 ] || [ "$sall" -ne 0 ]; then
  echo "soak: FAILED: the program did not end with status 0"; tail -n 20 "$work/out.txt"; status=1
fi
if [ "$hwm100" -eq 0 ] || [ "$hwmall" -eq 0 ]; then
  echo "soak: FAILED: no memory sample"; status=1
elif [ $((hwmall - hwm100)) -gt "$slack" ]; then
  echo "soak: FAILED: peak memory grew by $((hwmall - hwm100)) kB after the first 100 routes"; status=1
else
  echo "soak: memory flat: peak grew by $((hwmall - hwm100)) kB after the first 100 routes (allowed $slack kB)"
fi

if command -v valgrind >/dev/null; then
  "$bin/tarvik-soakkeys" "$work/data" "$vgroutes" 2 >"$work/keysvg.txt"
  if (cd "$work" && valgrind --quiet --error-exitcode=99 --leak-check=full \
        --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
        "$bin/tarvik" --display=headless "--keys-file=$work/keysvg.txt" "$work/data") >"$work/vg.txt" 2>&1; then
    echo "soak: valgrind memcheck on $vgroutes routes: no error, no leak"
  else
    echo "soak: FAILED: valgrind memcheck on $vgroutes routes"; tail -n 60 "$work/vg.txt"; status=1
  fi
else
  echo "soak: valgrind is not installed"; status=1
fi
exit $status
