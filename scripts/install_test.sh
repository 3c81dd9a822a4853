#!/usr/bin/env bash
# The install test: Tarvik installed and run like any Linux program.
#   scripts/install_test.sh [BUILD]
# 1. make run (headless) leaves the work tree and the build's data set as they were.
# 2. cmake --install into a temporary prefix; the tree is moved; tarvik and tarvik-route run from
#    another directory with no data directory, no TARVIK_* variables: a headless route with its
#    listing (F8), and `tarvik-route Ankara Istanbul`; the shipped params.ra stays the same file
#    with the same bytes and the user's copy goes to the state directory; the man pages format.
# 3. A Debian package of the same build (cpack): its file list, a simulated apt-get install (its
#    dependencies resolve), lintian when installed (no error or warning), and the programs run from
#    the package extracted with dpkg -x.
# 4. A data set in a read-only directory (as a user without write permission: nobody, when this
#    runs as root) leaves params.ra unchanged and writes the state file instead.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
src=$(pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik_install.XXXXXX")
chmod 755 "$work"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "install test: FAILED: $*"; failures=$((failures + 1)); }
pass() { echo "install test: ok: $*"; }
# A file's identity and content: replacing it (a new inode) or changing it shows.
fingerprint() { echo "$(stat -c %i "$1") $(sha256sum <"$1")"; }
# Runs a command in a directory with a clean Tarvik environment and the given state directory.
run_in() {
  local dir=$1 state=$2
  shift 2
  (cd "$dir" && env -u TARVIK_DATA -u TARVIK_FONT_DIR -u DISPLAY -u WAYLAND_DISPLAY \
     XDG_STATE_HOME="$state" HOME="$work/home" "$@")
}
keys='{Enter}Ankara{Enter}Istanbul{Enter}{F8}{Enter}{Esc}{Esc}Y'

# ---- 1. make run ------------------------------------------------------------------------------
# The data set is built first: a rebuild by make run (after a source change) is no rewrite.
cmake --build "$build" -j"$(nproc)" --target tarvik_data_tr >"$work/data.log" 2>&1 ||
  { tail -n 20 "$work/data.log"; fail "building the data set"; }
before_status=$(git status --porcelain)
before_params=$(fingerprint "$build/data/tr/params.ra")
env -u DISPLAY -u WAYLAND_DISPLAY make --no-print-directory run BUILD="$build" >"$work/run.log" 2>&1 ||
  { tail -n 20 "$work/run.log"; fail "make run"; }
[ "$(git status --porcelain)" = "$before_status" ] && pass "make run leaves git status as it was" ||
  fail "make run changed the work tree: $(git status --porcelain | head -n 5)"
[ "$(fingerprint "$build/data/tr/params.ra")" = "$before_params" ] &&
  pass "make run leaves the build's params.ra as it was" || fail "make run rewrote $build/data/tr/params.ra"
[ -s "$build/demo/route.txt" ] && pass "make run's listing is in $build/demo" || fail "make run wrote no route.txt"

# Checks an installed tree ROOT (with bin/ and share/tarvik/) run from elsewhere. NAME says which.
check_tree() {
  local name=$1 root=$2 state="$work/state-$1" here="$work/elsewhere-$1"
  mkdir -p "$here" "$work/home"
  local params="$root/share/tarvik/tr/params.ra"
  local shipped
  shipped=$(fingerprint "$params")
  if run_in "$here" "$state" "$root/bin/tarvik-route" Ankara Istanbul >"$work/route-$name.txt" 2>"$work/err.txt" &&
     grep -q "Istanbul" "$work/route-$name.txt"; then
    pass "$name: tarvik-route Ankara Istanbul"
  else
    fail "$name: tarvik-route Ankara Istanbul: $(cat "$work/err.txt")"
  fi
  if run_in "$here" "$state" "$root/bin/tarvik" --display=headless "--keys=$keys" >"$work/out.txt" 2>&1 &&
     grep -q "Istanbul" "$here/route.txt"; then
    pass "$name: tarvik routes headless from another directory and F8 writes route.txt there"
  else
    fail "$name: tarvik headless: $(cat "$work/out.txt")"
  fi
  run_in "$here" "$state" "$root/bin/tarvik-route" --raw Ankara Istanbul >"$work/raw-$name.txt" 2>/dev/null || true
  cmp -s "$here/route.txt" "$work/raw-$name.txt" && pass "$name: the tool's listing is the one F8 wrote" ||
    fail "$name: tarvik-route --raw's listing differs from route.txt"
  [ "$(fingerprint "$params")" = "$shipped" ] && pass "$name: the shipped params.ra is unchanged" ||
    fail "$name: the shipped params.ra was rewritten"
  local saved
  saved=$(find "$state/tarvik" -name params.ra 2>/dev/null | head -n 1)
  [ -n "$saved" ] && [ "$(stat -c %s "$saved")" = 70 ] && pass "$name: the parameters went to ${saved#$work/}" ||
    fail "$name: no state file under $state/tarvik"
}

# ---- 2. install, move, run --------------------------------------------------------------------
cmake --build "$build" -j"$(nproc)" --target tarvik tarvik-route tarvik-mkdata tarvik-server tarvik_data_tr tarvik_icon \
  tarvik_dist >"$work/build.log" 2>&1 || { tail -n 20 "$work/build.log"; fail "building the install targets"; }
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
mv "$work/prefix" "$work/moved"
for f in bin/tarvik bin/tarvik-route bin/tarvik-mkdata share/tarvik/helvb.fon share/tarvik/tr/qivdata.ra \
         share/man/man1/tarvik.1.gz share/man/man1/tarvik-route.1.gz share/man/man1/tarvik-mkdata.1.gz \
         share/bash-completion/completions/tarvik share/applications/tarvik.desktop \
         share/icons/hicolor/128x128/apps/tarvik.png share/doc/tarvik/copyright bin/tarvik-server \
         share/man/man1/tarvik-server.1.gz lib/systemd/system/tarvik-server.service \
         share/doc/tarvik/tarvik-server.nginx.conf; do
  [ -e "$work/moved/$f" ] || fail "not installed: $f"
done
check_tree moved "$work/moved"
# The moved tree's HTTP service answers from the installed data set (found beside the program).
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$work/moved/bin/tarvik-server" --listen=127.0.0.1:$port --no-access-log 2>"$work/server.log" &
server_pid=$!
answer=""
for _ in $(seq 50); do
  answer=$(curl -sf "http://127.0.0.1:$port/route/v1/driving/32.85,39.92;28.95,41.01?overview=false" 2>/dev/null) && break
  sleep 0.1
done
kill -TERM $server_pid 2>/dev/null; wait $server_pid 2>/dev/null || true
case $answer in
  '{"code":"Ok"'*) pass "moved tree: tarvik-server answers a route from the installed data set" ;;
  *) fail "moved tree: tarvik-server did not answer: $(cat "$work/server.log")" ;;
esac
if command -v systemd-analyze >/dev/null; then
  unit_check=$(systemd-analyze verify --man=no "$work/moved/lib/systemd/system/tarvik-server.service" 2>&1 |
    grep -v "tarvik-server: No such file\|not executable\|Command /usr/bin/tarvik-server" || true)
  [ -z "$unit_check" ] && pass "the systemd unit verifies" || fail "systemd-analyze verify: $unit_check"
fi
for page in "$work"/moved/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || echo "man failed")
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
bash -n "$work/moved/share/bash-completion/completions/tarvik" || fail "the bash completion does not parse"
# The completion as bash-completion loads it, on a few command lines: "words => expected replies".
if [ -f /usr/share/bash-completion/bash_completion ]; then
  cases=("tarvik --disp => --display=" "tarvik --display=he => headless" "tarvik-route --for => --format="
         "tarvik-route --format g => geojson gpx" "tarvik-route --avoid fe => ferry" "tarvik-mkdata --se => --settings"
         "tarvik-route --format=g => geojson gpx" "tarvik-route --type=d => distance"
         "tarvik-route --avoid=motorway,fe => motorway,ferry" "tarvik-route --avoid=u => unpaved"
         "tarvik-route --ty => --type=")
  before=$failures
  for c in "${cases[@]}"; do
    got=$(bash -c '
      source /usr/share/bash-completion/bash_completion
      source "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      fn=$(complete -p "$1" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
      "$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}" 2>/dev/null
      printf "%s\n" "${COMPREPLY[@]}" | sort | xargs' _ "$work/moved/share/bash-completion/completions/tarvik" ${c% =>*})
    [ "$got" = "${c#*=> }" ] || fail "completion of '${c% =>*}': '$got', not '${c#*=> }'"
  done
  [ "$failures" = "$before" ] && pass "bash completion of options and their values"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/moved/share/applications/tarvik.desktop" && pass "the desktop entry is valid" ||
    fail "desktop-file-validate"
fi
# The icon: a PNG of 128 x 128 pixels, RGBA (the header's width, height, depth and colour type).
icon="$work/moved/share/icons/hicolor/128x128/apps/tarvik.png"
[ "$(od -An -tx1 -j16 -N10 "$icon" | tr -d ' \n')" = "00000080000000800806" ] && pass "the icon is a 128 x 128 RGBA PNG" ||
  fail "the icon is not a 128 x 128 RGBA PNG"

# ---- 3. the Debian package --------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
  { tail -n 20 "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/tarvik_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  fail "no package was made"
else
  dpkg-deb -c "$deb" >"$work/contents.txt"
  for f in ./usr/bin/tarvik ./usr/bin/tarvik-route ./usr/share/tarvik/tr/params.ra ./usr/share/man/man1/tarvik.1.gz \
           ./usr/share/doc/tarvik/copyright ./usr/share/applications/tarvik.desktop ./usr/bin/tarvik-server \
           ./usr/lib/systemd/system/tarvik-server.service; do
    grep -q " $f\$" "$work/contents.txt" || fail "$(basename "$deb") lacks $f"
  done
  grep -q "/build\|CMakeFiles" "$work/contents.txt" && fail "build files in the package"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "install test: $(basename "$deb"): $(grep -c . "$work/contents.txt") entries; Depends: $depends"
  for lib in libsdl2 libpng libstdc++; do
    [[ $depends == *$lib* ]] || fail "the package does not depend on $lib"
  done
  if apt-get install -s "$deb" >"$work/apt.txt" 2>&1; then
    pass "apt-get install (simulated) resolves the package's dependencies"
  else
    tail -n 5 "$work/apt.txt"
    fail "apt-get install -s $deb"
  fi
  if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^[EW]:' >"$work/lintian.txt" || true
    [ -s "$work/lintian.txt" ] && { cat "$work/lintian.txt"; fail "lintian"; } || pass "lintian: no error, no warning"
  fi
  dpkg -x "$deb" "$work/root"
  check_tree deb "$work/root/usr"
fi

# ---- 4. a read-only data directory ------------------------------------------------------------
ro="$work/readonly"
mkdir -p "$ro/home/state" "$ro/here"
cp -r "$build/data/tr" "$ro/tr"
chmod -R a-w "$ro/tr"
chmod -R a+rwX "$ro/home" "$ro/here"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  # root may write anywhere: the check runs as nobody, with its own copy of the program.
  if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  else
    echo "install test: skipped the read-only check (root, and no setpriv or no user nobody)"
    ro=""
  fi
fi
if [ -n "$ro" ]; then
  before=$(fingerprint "$ro/tr/params.ra")
  if (cd "$ro/here" && env -u TARVIK_DATA -u TARVIK_FONT_DIR HOME="$ro/home" XDG_STATE_HOME="$ro/home/state" \
        "${as_user[@]}" "$work/moved/bin/tarvik" --display=headless "--keys=$keys" "$ro/tr" >"$work/ro.txt" 2>&1); then
    [ "$(fingerprint "$ro/tr/params.ra")" = "$before" ] && pass "read-only data: params.ra unchanged" ||
      fail "read-only data: params.ra changed"
    saved="$ro/home/state/tarvik/data$(cd "$ro/tr" && pwd -P)/params.ra"
    [ -f "$saved" ] && pass "read-only data: the parameters went to the state directory" ||
      fail "read-only data: no $saved"
  else
    fail "read-only data: tarvik failed: $(cat "$work/ro.txt")"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "install test: $failures failure(s)"
  exit 1
fi
echo "install test: all passed"
