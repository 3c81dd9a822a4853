#!/usr/bin/env bash
# Checks that the layers point one way: no source file of a layer includes a header of a higher
# layer. The order, lowest first:
#
#   platform < network < names < screen < map < presentation < control, tools
#
# (names reads the network's data directory and node types, so it sits just above network; tools
# sit beside control and may include everything below it, but not control itself.)
# Tests, benchmarks and fuzz targets may include any layer. Usage: scripts/check_layers.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

rank() {
  case "$1" in
    platform) echo 0 ;;
    network) echo 1 ;;
    names) echo 2 ;;
    screen) echo 3 ;;
    map) echo 4 ;;
    presentation) echo 5 ;;
    control) echo 6 ;;
    tools) echo 6 ;;
    *) echo -1 ;;
  esac
}

# Includes that still point upward, each with the reason it is still there. Every entry is a
# "file -> header" pair; an entry that no longer matches an include is reported too, so the list
# only shrinks.
ALLOWED=(
)

allowed() {
  local pair="$1" a
  for a in "${ALLOWED[@]}"; do [[ "$a" == "$pair" ]] && return 0; done
  return 1
}

status=0
seen=()
while IFS= read -r file; do
  layer="${file%%/*}"
  own=$(rank "$layer")
  while IFS= read -r header; do
    target="${header%%/*}"
    other=$(rank "$target")
    (( other < 0 )) && continue
    if [[ "$layer" == tools && "$target" == control ]] || (( other > own )); then
      pair="$file -> $header"
      if allowed "$pair"; then
        seen+=("$pair")
      else
        echo "check_layers: $pair: $layer may not include $target" >&2
        status=1
      fi
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find platform network names screen map presentation control tools -type f \
           \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

for a in "${ALLOWED[@]}"; do
  found=0
  for s in "${seen[@]+"${seen[@]}"}"; do [[ "$s" == "$a" ]] && found=1; done
  if (( !found )); then
    echo "check_layers: '$a' is listed as allowed but no longer included: remove it from the list" >&2
    status=1
  fi
done
exit $status
