#!/usr/bin/env bash
# Start-up benchmark: time from the process's start to its first frame on the display, for the
# installer as it ships (its own main(), on the simulated Ubuntu road, so its first frame is the
# licence screen) against a bare Qt window of the same size with the same background.
#
# Both programs run alternately on one virtual display (compare.py); each is started through
# startup_launch, which reads the clock right before it is replaced by the program, so loading the
# program and its libraries counts. A program ends itself once its first frame has reached the display and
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

bench/startup/compare.py --runs "$runs" --name "installer licence screen" --reference-name "bare Qt window" \
  --target 1.3 -- "$launch" "$installer" -- "$launch" "$bare"
