#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Tarvik need, when any is missing.
# Safe to run again: it does nothing when everything is present.
set -euo pipefail
pkgs=(
  cmake make g++ pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpng-dev libfreetype-dev libsdl2-dev nlohmann-json3-dev
  xfonts-75dpi xfonts-100dpi xvfb xauth
  libboost-graph-dev libsqlite3-dev libcairo2-dev libzstd-dev zlib1g-dev zstd gzip valgrind
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq || true
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
