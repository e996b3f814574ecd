#!/usr/bin/env bash
# Start-up benchmark: time from the process's start to its first frame on the display, for the
# installer as it ships (its own main(), on the simulated Ubuntu road, so its first frame is the
# licence screen) against a bare Qt window of the same size with the same background.
#
# Both programs run alternately on one virtual display; each is started through startup_launch,
# which reads the clock right before it is replaced by the program, so loading the program and
# its libraries counts. A program ends itself once its first frame has reached the display and
# prints the milliseconds since its start and the processor time it has used. The report gives
# each program's median, quartiles and range of the wall time, the ratio of the medians (the
# figure the target is about), the same ratio of the processor times (which other programs on a
# busy machine disturb far less) and the machine's load average before and after.
#
# Settings (environment): RUNS (41 runs of each), BENCH_BUILD_DIR (build/bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${RUNS:-41}
build_dir=${BENCH_BUILD_DIR:-build/bench}

if [[ ${1:-} != --on-display ]]; then
  tools/install-deps.sh
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBHAVEN_DEV_OVERRIDES=ON \
    -DORBHAVEN_BUILD_BENCH=ON -DORBHAVEN_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j2 --target startup_launch startup_installer startup_bare_window >/dev/null
  exec tools/virtual-display.sh "$0" --on-display
fi

launch=$build_dir/bench/startup_launch
installer=$PWD/$build_dir/bench/startup_installer
bare=$PWD/$build_dir/bench/startup_bare_window

# The installer writes its log below the home directory.
home=$(mktemp -d "${TMPDIR:-/tmp}/startup-bench.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME=$home QT_QPA_PLATFORM=xcb
export ORBHAVEN_SYSTEM=linux ORBHAVEN_DISTRIBUTION=Ubuntu ORBHAVEN_PROCESSOR=x86_64

measure() { # PROGRAM: the wall and processor milliseconds it reports, appended to $home/times.<name>
  local out
  out=$("$launch" "$1" 2>"$home/stderr.txt" | tail -n 1) || { echo "$1 failed:" >&2; cat "$home/stderr.txt" >&2; exit 1; }
  [[ $out =~ ^[0-9.]+\ [0-9.]+$ ]] || { echo "$1 reported no first frame" >&2; exit 1; }
  echo "$out" >>"$home/times.$(basename "$1")"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for _ in 1 2; do measure "$bare"; measure "$installer"; done   # warm the caches
rm -f "$home"/times.*
for ((i = 0; i < runs; i++)); do
  if ((i % 2)); then measure "$installer"; measure "$bare"; else measure "$bare"; measure "$installer"; fi
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$home/times.startup_installer" "$home/times.startup_bare_window" <<PYTHON
import statistics, sys
def read(path, column):
    return sorted(float(line.split()[column]) for line in open(path))
def describe(times):
    q1, median, q3 = statistics.quantiles(times, n=4, method="inclusive")
    return median, "median %6.1f ms  quartiles %6.1f-%6.1f  range %6.1f-%6.1f" % (median, q1, q3, times[0], times[-1])
installer, bare = read(sys.argv[1], 0), read(sys.argv[2], 0)
m_installer, text_installer = describe(installer)
m_bare, text_bare = describe(bare)
cpu_installer = statistics.median(read(sys.argv[1], 1))
cpu_bare = statistics.median(read(sys.argv[2], 1))
print("start-up to the first frame, %d alternating runs of each on one virtual display" % len(installer))
print("installer licence screen: " + text_installer)
print("bare Qt window:           " + text_bare)
print("ratio of the medians installer/bare: %.2fx (target at most 1.3x)" % (m_installer / m_bare))
print("processor time, median: installer %.1f ms, bare window %.1f ms, ratio %.2fx"
      % (cpu_installer, cpu_bare, cpu_installer / cpu_bare))
print("load average: before $load_before, after $load_after ($(nproc) cores)")
PYTHON
