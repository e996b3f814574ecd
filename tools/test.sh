#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the normal build, then the same tests
# built with AddressSanitizer and UndefinedBehaviorSanitizer, then the unit and screen tests built
# with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

jobs=$(nproc)
# run_suite <build folder> <labels left out (a regular expression, or empty)> <cmake options...>
run_suite() {
  local dir=$1 left_out=$2; shift 2
  cmake -S . -B "$dir" -G Ninja -DORBHAVEN_DEV_OVERRIDES=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" ${left_out:+--label-exclude "$left_out"}
}

echo "== tests"
run_suite build/test "" -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp"
run_suite build/sanitize "" -DCMAKE_BUILD_TYPE=Debug -DORBHAVEN_SANITIZE=ON

echo "== unit and screen tests with ThreadSanitizer"
# Any report fails its test. Left out: the whole-program tests, and the tests that start child
# processes, which ThreadSanitizer cannot follow (tests/CMakeLists.txt says why).
export TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
run_suite build/tsan "e2e|child-processes" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBHAVEN_TSAN=ON
tools/wine/run-tests.sh build/test

echo "== the Windows installer under Wine"
# Its libraries are built once into a cache (about 40 minutes on 2 cores), then only the installer.
tools/wine/run-installer.sh

release_suite() {
  echo "== release build and Debian package"
  tools/packaging/check-release.sh build/release
}
release_suite
