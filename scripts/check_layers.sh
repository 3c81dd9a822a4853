#!/usr/bin/env bash
# Checks that the layers point one way: no source file of a layer includes a header of a layer it
# does not build on. What each layer may include besides itself:
#
#   platform      -
#   network       platform
#   names         platform network
#   dataset       platform network names               (the route data of a data directory)
#   itinerary     platform network names dataset       (the route as data)
#   service       ... itinerary                        (requests, planning, writers)
#   screen        platform network names dataset itinerary
#   map           ... screen
#   presentation  ... screen map
#   control       everything but tools
#   tools         everything but control; tools/route and tools/server only what the service
#                 builds on and the service (no screen, map, presentation or control)
#
# Tests, benchmarks and fuzz targets may include any layer. Usage: scripts/check_layers.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

LAYERS=(platform network names dataset itinerary service screen map presentation control tools)

# The layers a file of the given layer (or tools/route, tools/server) may include.
may_include() {
  case "$1" in
    platform) echo "" ;;
    network) echo "platform" ;;
    names) echo "platform network" ;;
    dataset) echo "platform network names" ;;
    itinerary) echo "platform network names dataset" ;;
    service) echo "platform network names dataset itinerary" ;;
    screen) echo "platform network names dataset itinerary" ;;
    map) echo "platform network names dataset itinerary screen" ;;
    presentation) echo "platform network names dataset itinerary screen map" ;;
    control) echo "platform network names dataset itinerary service screen map presentation" ;;
    tools/route | tools/server) echo "platform network names dataset itinerary service tools" ;;
    tools) echo "platform network names dataset itinerary service screen map presentation tools" ;;
  esac
}

is_layer() {
  local l
  for l in "${LAYERS[@]}"; do [[ "$l" == "$1" ]] && return 0; done
  return 1
}

# Includes that still point the wrong way, each with the reason it is still there. Every entry is a
# "file -> header" pair; an entry that no longer matches an include is reported too, so the list
# only shrinks.
ALLOWED=(
)

allowed() {
  local pair="$1" a
  for a in "${ALLOWED[@]+"${ALLOWED[@]}"}"; do [[ "$a" == "$pair" ]] && return 0; done
  return 1
}

status=0
seen=()
while IFS= read -r file; do
  layer="${file%%/*}"
  case "$file" in
    tools/route/* | tools/server/*) rule="tools/$(cut -d/ -f2 <<<"$file")" ;;
    *) rule="$layer" ;;
  esac
  permitted=" $layer $(may_include "$rule") "
  while IFS= read -r header; do
    target="${header%%/*}"
    is_layer "$target" || continue
    if [[ "$permitted" != *" $target "* ]]; then
      pair="$file -> $header"
      if allowed "$pair"; then
        seen+=("$pair")
      else
        echo "check_layers: $pair: $rule may not include $target" >&2
        status=1
      fi
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "${LAYERS[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

for a in "${ALLOWED[@]+"${ALLOWED[@]}"}"; do
  found=0
  for s in "${seen[@]+"${seen[@]}"}"; do [[ "$s" == "$a" ]] && found=1; done
  if (( !found )); then
    echo "check_layers: '$a' is listed as allowed but no longer included: remove it from the list" >&2
    status=1
  fi
done
exit $status
