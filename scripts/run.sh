#!/usr/bin/env bash
# Starts the planner on the bundled Turkey data set (make run). Where there is no display, runs a
# short demonstration on the headless screen instead: a query typed by a key script, with
# screenshots and the route listing written into BUILD/demo.
set -euo pipefail
build="${1:-build}"
bin="$build/bin/tarvik"
data="$build/data/tr"
if [ ! -x "$bin" ]; then
  echo "run: $bin is missing; build first (make build)" >&2
  exit 1
fi
if [ ! -f "$data/qivdata.ra" ]; then
  echo "run: the data set $data is missing; build first (make build)" >&2
  exit 1
fi

# The program works on a copy of the data (it writes its routing parameters back when it ends)
# and from a scratch directory (F8 writes route.txt to the current directory), so that neither the
# work tree nor the build's data set changes.
copy_data() {
  rm -rf "$1/data"
  mkdir -p "$1/data"
  # The data files only: the folder is also the build's folder of the data set's rules.
  find "$data" -maxdepth 1 -type f \( -name '*.ra' -o -name '*.dat' -o -name '*.json' \) \
    -exec cp {} "$1/data/" \;
}
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${TARVIK_DEMO:-}" ]; then
  scratch="$(cd "$build" && pwd)/run"
  copy_data "$scratch"
  echo "run: the planner runs in $scratch (F8 writes route.txt there; Esc, then Y quits)"
  cd "$scratch" && exec "$bin" --display=window "$scratch/data"
fi

# Where there is no display: a short demonstration on the headless screen.
demo="$(cd "$build" && pwd)/demo"
copy_data "$demo"
keys="{shot $demo/1-title.png}{Enter}{shot $demo/2-main.png}"
keys+="ank{shot $demo/3-from-list.png}{Enter}"
keys+="ista{shot $demo/4-to-list.png}{Enter}"
keys+="{shot $demo/5-route.png}{F8}{Enter}{shot $demo/6-listing.png}"
keys+="{Esc}{Esc}{shot $demo/7-quit.png}Y"
echo "run: no display; running the demonstration on the headless screen"
(cd "$demo" && "$bin" --display=headless "--keys=$keys" "--screenshot=$demo/8-end.png" "$demo/data")
echo "run: screenshots in $demo:"
ls "$demo"/*.png | sed 's/^/  /'
if [ -f "$demo/route.txt" ]; then
  echo "run: route listing in $demo/route.txt"
else
  echo "run: no route listing was written (the result screen did not write $demo/route.txt)"
fi
