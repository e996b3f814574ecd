#!/usr/bin/env bash
# Start-up of the Windows installer under Wine: time from the process's start to its first frame
# on the display, for the installer as it ships (its own main(); on Windows its first screen is
# the licence screen) against a bare Qt window of the same size and background, both cross-built
# the same way (static Qt, MinGW-w64) from bench/startup's programs and timed by its launcher and
# its comparison (compare.py): alternating runs through wine in one throwaway prefix on one
# virtual display. Wine's own start of a process is in both; the ratio shows what the installer
# adds. No target: Wine is no stand-in for Windows' speed.
#
# Settings (environment): RUNS (21 runs of each).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
runs=${RUNS:-21}
build=build/windows

if [[ ${1:-} != --on-display ]]; then
  tools/install-deps.sh
  # The release configuration of tools/windows/build.sh, with the benchmark programs added.
  ORBHAVEN_WINDOWS_BUILD="$root/$build" tools/windows/build.sh -- -DORBHAVEN_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target startup_launch startup_installer startup_bare_window >/dev/null
  exec tools/virtual-display.sh "$0" --on-display
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbhaven-wine-bench.XXXXXX")
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME=$scratch/home WINEPREFIX=$scratch/prefix WINEDEBUG=-all
export XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share XDG_CACHE_HOME=$scratch/home/.cache
mkdir -p "$HOME"
tools/wine/make-prefix.sh >/dev/null
# The launcher passes the program's path on unquoted, so the folder has no blanks.
mkdir -p "$WINEPREFIX/drive_c/bench"
for program in startup_launch startup_installer startup_bare_window; do
  cp "$build/bench/$program.exe" "$WINEPREFIX/drive_c/bench/"
done
# A wineserver that stays up between the runs, as on a machine where Wine is already running.
wineserver -p

bench/startup/compare.py --runs "$runs" --name "installer licence screen under Wine" \
  --reference-name "bare Qt window under Wine" \
  -- wine 'C:\bench\startup_launch.exe' 'C:\bench\startup_installer.exe' \
  -- wine 'C:\bench\startup_launch.exe' 'C:\bench\startup_bare_window.exe'
