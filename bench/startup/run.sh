#!/usr/bin/env bash
# Start-up time of the installer's first screen against a bare Qt window of the same size with the
# same background, both under one virtual X display: median of 5 alternating runs each.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${RUNS:-5}

tools/install-deps.sh
cmake -S . -B build/bench -G Ninja -DORBHAVEN_DEV_OVERRIDES=ON -DCMAKE_BUILD_TYPE=Release -DORBHAVEN_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target startup_bench >/dev/null
bench=build/bench/bench/startup_bench

display=:$((100 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb
export ORBHAVEN_SYSTEM=linux ORBHAVEN_DISTRIBUTION=Ubuntu ORBHAVEN_PROCESSOR=x86_64

measure() { BENCH_T0_NS=$(date +%s%N) "$bench" "$1" 2>/dev/null | tail -n 1; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

measure minimal >/dev/null; measure installer >/dev/null   # warm the caches
installer=(); minimal=()
for ((i = 0; i < runs; i++)); do
  minimal+=("$(measure minimal)")
  installer+=("$(measure installer)")
done
m_inst=$(median "${installer[@]}"); m_min=$(median "${minimal[@]}")
echo "installer first frame (ms): ${installer[*]}  median $m_inst"
echo "minimal window (ms):        ${minimal[*]}  median $m_min"
awk -v a="$m_inst" -v b="$m_min" 'BEGIN { printf "ratio installer/minimal: %.2fx (target at most 1.3x)\n", a / b }'
