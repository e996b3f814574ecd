#!/usr/bin/env bash
# Installs every Debian/Ubuntu package the build, the tests, the demo, the benchmarks and the
# asset scripts need. Safe to run again; asks for sudo when not run as root.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config qt6-base-dev libcurl4-openssl-dev libarchive-dev zlib1g-dev
  qt6-qpa-plugins fonts-dejavu-core
  # tests and demo: local HTTPS server, archives, whole-program runs under a virtual display
  python3 openssl curl zip unzip libarchive-tools xvfb xauth xdotool x11-utils imagemagick
  # benchmarks
  nginx time
  # release check: the Debian package's dependencies, its checks, its first start
  dpkg-dev file lintian desktop-file-utils
  # Windows backend: cross build and Wine
  g++-mingw-w64-x86-64-posix wine wine64 wixl msitools
  # Windows installer: its libraries from Debian's sources (tools/windows/build.sh)
  libz-mingw-w64-dev qt6-base-dev-tools
)
# Packages the asset scripts need to regenerate the shipped font and images.
assets_list="$(dirname "$0")/install-deps-assets.txt"
if [[ -f "$assets_list" ]]; then
  while read -r name; do [[ -n "$name" && "$name" != \#* ]] && packages+=("$name"); done < "$assets_list"
fi

missing=()
for name in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "ok installed" || missing+=("$name")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
