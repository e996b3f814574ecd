#!/usr/bin/env bash
# Installs what is needed, builds the installer with the development overrides and runs it on a
# simulated road against the local HTTPS server:
#
#     tools/demo.sh [ubuntu|macos|macos-intel|windows]     (default: ubuntu)
#
# ubuntu: the JDK package and the JavaFX SDK; macos: Apple silicon, the JDK unpacked into the
# home directory, the client's disk image mounted by a stand-in hdiutil and the application
# "dragged" into /Applications by a stand-in open two seconds after the volume opens; windows: a
# simulated registry and folders below the road's root, a stand-in msiexec, the shortcuts.
# Everything the installer writes stays in the road's directory, printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

road=${1:-ubuntu}
case "$road" in
  ubuntu|windows|macos-intel) ;;
  macos|macos-arm) road=macos-arm ;;
  *) echo "usage: tools/demo.sh [ubuntu|macos|macos-intel|windows]" >&2; exit 2 ;;
esac

tools/install-deps.sh
cmake -S . -B build/demo -G Ninja -DORBHAVEN_DEV_OVERRIDES=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/demo -j"$(nproc)" --target orbhaven-installer

road_dir="$PWD/build/demo/road-$road"
rm -rf "$road_dir"
installer=("$PWD/build/demo/src/orbhaven-installer")
if [[ -z "${DISPLAY:-}" ]]; then
  echo "No DISPLAY: the installer runs on a virtual display of its own (Xvfb), where nobody can see or click it." >&2
  echo "End it with Ctrl+C. The whole-program tests walk the same roads with scripted clicks:" >&2
  echo "    ctest --test-dir build/test -L e2e --output-on-failure" >&2
  installer=("$PWD/tools/virtual-display.sh" "${installer[@]}")
fi

# The road's script starts the local server, runs the installer in the road's directory, stops
# the server when the installer ends and prints where the road's files are.
exec python3 tools/roads/road.py "$road" --dir "$road_dir" -- "${installer[@]}"
