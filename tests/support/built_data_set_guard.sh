#!/usr/bin/env bash
# Keeps the tests off the build's data set, which many of them read at once:
#   built_data_set_guard.sh record DIR LIST   records what DIR holds (names, sizes, times, inodes)
#   built_data_set_guard.sh check  DIR LIST   fails, naming every file, when anything in DIR was
#                                             written, replaced, added or removed since
# A test that needs to write into a data set works on a copy.
set -euo pipefail
what="${1:-}" dir="${2:-}" list="${3:-}"
if [[ -z "$what" || -z "$dir" || -z "$list" ]]; then
  echo "usage: built_data_set_guard.sh record|check DIR LIST" >&2
  exit 2
fi
listing() { find "$dir/" -printf '%P %y %s %T@ %i\n' | LC_ALL=C sort; }
case "$what" in
  record)
    [[ -d "$dir" ]] || { echo "built_data_set_guard: no data set in $dir" >&2; exit 1; }
    listing >"$list"
    ;;
  check)
    [[ -f "$list" ]] || { echo "built_data_set_guard: $list was not recorded" >&2; exit 1; }
    if ! changes=$(diff "$list" <(listing)); then
      echo "built_data_set_guard: a test changed the data set in $dir (work on a copy):" >&2
      echo "$changes" >&2
      rm -f "$list"
      exit 1
    fi
    rm -f "$list"
    ;;
  *)
    echo "built_data_set_guard: unknown step '$what'" >&2
    exit 2
    ;;
esac
