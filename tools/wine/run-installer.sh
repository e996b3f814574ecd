#!/usr/bin/env bash
# The Windows installer itself under Wine: cross-builds OrbHaven-Installer.exe with the
# development overrides (tools/windows/build.sh; the Windows libraries come from its cache, built
# first when missing), the stand-in client (tests/windows) and the stand-in JDK package (wixl), then
# walks the whole Windows road with tests/e2e/wine_road.py on a virtual display in a throwaway
# prefix (kept in build/wine-road when a case fails). The last line reads "N passed, M failed";
# the exit status is non-zero when anything failed.
#
#   tools/wine/run-installer.sh [--case NAME]... [--keep]     (arguments go to wine_road.py)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=build/windows-dev
cross_build=build/wine

started=$SECONDS
echo "== Windows installer: libraries and cross build"
ORBHAVEN_WINDOWS_BUILD="$root/$build" tools/windows/build.sh -- -DORBHAVEN_DEV_OVERRIDES=ON
cmake -S tests/windows -B "$cross_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$cross_build" -j2 --target test_client
echo "build: $((SECONDS - started)) s"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbhaven-wine-road.XXXXXX")
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
wixl -a x64 -o "$scratch/java-21.msi" tests/windows/jdk_presence.wxs 2>/dev/null

echo "== Windows installer under Wine"
mkdir -p "$scratch/home/.cache"
# Wine keeps its own files below HOME; the scratch one keeps this user's untouched.
HOME="$scratch/home" XDG_CACHE_HOME="$scratch/home/.cache" XDG_CONFIG_HOME="$scratch/home/.config" \
XDG_DATA_HOME="$scratch/home/.local/share" \
  tools/virtual-display.sh python3 tests/e2e/wine_road.py \
  --installer "$build/OrbHaven-Installer.exe" --client "$cross_build/test_client.exe" \
  --jdk-package "$scratch/java-21.msi" --work-dir "$root/build/wine-road" "$@"
