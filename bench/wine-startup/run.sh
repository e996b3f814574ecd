#!/usr/bin/env bash
# Start-up of the Windows installer under Wine: time from process start to the first painted
# frame of its first screen (the licence screen, on the real Windows start-up), against a bare Qt
# window of the same size and background built the same way (static Qt, MinGW-w64), both started
# through wine in one throwaway prefix on one virtual X display: median of 5 alternating runs each.
# Wine's own start of a process is in both; the ratio shows what the installer adds.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
runs=${RUNS:-5}
build=build/windows-bench

tools/install-deps.sh
ORBHAVEN_WINDOWS_BUILD="$root/$build" tools/windows/build.sh -- -DORBHAVEN_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target startup_bench >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbhaven-wine-bench.XXXXXX")
display=:$((100 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch/home" WINEPREFIX="$scratch/prefix" DISPLAY=$display
mkdir -p "$HOME"
tools/wine/make-prefix.sh >/dev/null
cp "$build/bench/startup_bench.exe" "$WINEPREFIX/drive_c/startup_bench.exe"
# A wineserver that stays up between the runs, as on a machine where Wine is already running.
wineserver -p

measure() { BENCH_T0_NS=$(date +%s%N) wine 'C:\startup_bench.exe' "$1" 2>/dev/null | tr -d '\r' | tail -n 1; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

measure minimal >/dev/null; measure installer >/dev/null   # warm the caches
installer=(); minimal=()
for ((i = 0; i < runs; i++)); do
  minimal+=("$(measure minimal)")
  installer+=("$(measure installer)")
done
m_inst=$(median "${installer[@]}"); m_min=$(median "${minimal[@]}")
echo "installer first frame under Wine (ms): ${installer[*]}  median $m_inst"
echo "minimal window under Wine (ms):        ${minimal[*]}  median $m_min"
awk -v a="$m_inst" -v b="$m_min" 'BEGIN { printf "ratio installer/minimal: %.2fx\n", a / b }'
