#!/usr/bin/env bash
# The installer as a player gets it, checked on this machine:
# - the plain Release configuration builds with every warning an error, on every target;
# - the program holds none of the development override code (no ORBHAVEN_* variable name);
# - it opens the first screen of the real machine whatever the environment claims (on Debian the
#   unsupported-platform screen, even with the variables that make a test build think it is on
#   Ubuntu), under a virtual display;
# - the Debian package: its name and version, its Depends, lintian without errors, a desktop entry
#   that desktop-file-validate accepts, installed with apt, started to its first screen from
#   /usr/bin, and removed again.
#
#   tools/packaging/check-release.sh [BUILD_DIR]     (default build/release)
#
# The last line reads "N passed, M failed"; the exit status is non-zero when anything failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=${1:-build/release}
jobs=2

passed=0
failed=0
check() { # check NAME COMMAND...
  local name=$1; shift
  if "$@"; then
    echo "PASS $name"; passed=$((passed + 1))
  else
    echo "FAIL $name"; failed=$((failed + 1))
  fi
}

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
apt_get() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbhaven-release.XXXXXX")
xvfb_pid=
package_installed=
cleanup() {
  if [[ -n $package_installed ]]; then apt_get remove orbhaven-installer >/dev/null 2>&1 || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "== release build, warnings as errors"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORBHAVEN_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"$jobs"
program="$build/src/orbhaven-installer"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

echo "== the program"
check "the release configuration builds neither tests nor developer tools" \
  test ! -e "$build/tests" -a ! -e "$build/tools"
check "no ORBHAVEN_ variable name in the program" bash -c '! grep -aq ORBHAVEN_ "$1"' _ "$program"

# One virtual display for every start below, on a display number the server picks itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $scratch/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$scratch/display")"

# The screen this machine must open: the licence screen (800x670) only on Ubuntu on x86-64.
# shellcheck disable=SC1091
distribution=$(. /etc/os-release && echo "${NAME:-}")
if [[ $distribution == Ubuntu && $(uname -m) == x86_64 ]]; then
  expected_size=800x670 expected_screen="licence screen"
else
  expected_size=800x430 expected_screen="unsupported-platform screen"
fi

# first_screen_is PROGRAM [VARIABLE=VALUE...]: starts PROGRAM with a home of its own and the
# variables given, waits for its window and holds when the window has the expected size.
first_screen_is() {
  local program=$1; shift
  local home="$scratch/home" window size status=0
  rm -rf "$home" && mkdir -p "$home/run" && chmod 700 "$home/run"
  env HOME="$home" XDG_RUNTIME_DIR="$home/run" "$@" "$program" >"$scratch/program.log" 2>&1 &
  local pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^OrbHaven Installer$' 2>/dev/null |
    head -n 1) || status=$?
  if [[ -n $window ]]; then
    size=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p;s/^HEIGHT=//p' | paste -sd x)
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "   window: ${size:-none}; output: $(tr '\n' '|' <"$scratch/program.log")"
  [[ $status -eq 0 && ${size:-} == "$expected_size" ]]
}

check "on $distribution the program opens the $expected_screen" first_screen_is "$program"
check "the $expected_screen still, with a test build's variables for Ubuntu on x86-64" \
  first_screen_is "$program" ORBHAVEN_SYSTEM=linux ORBHAVEN_DISTRIBUTION=Ubuntu ORBHAVEN_PROCESSOR=x86_64 \
  ORBHAVEN_ROOT="$scratch/root"

echo "== the Debian package"
deb="$build/orbhaven-installer_${version}_amd64.deb"
rm -f "$deb"
cmake --build "$build" --target package >/dev/null
check "the package is $deb" test -f "$deb"
unpacked="$scratch/unpacked"
dpkg-deb -x "$deb" "$unpacked"
check "it holds the program, its desktop entry and the icon in every hicolor size" bash -c '
  cd "$1" && test -x usr/bin/orbhaven-installer && test -f usr/share/applications/orbhaven-installer.desktop &&
  for size in 16 24 32 48 64 128 256; do test -f usr/share/icons/hicolor/${size}x${size}/apps/orbhaven-installer.png || exit 1; done' \
  _ "$unpacked"
depends=$(dpkg-deb -f "$deb" Depends)
echo "   Depends: $depends"
check "its Depends name the Qt, libcurl and libarchive libraries the program uses" \
  bash -c '[[ $1 == *libqt6widgets6* && $1 == *libcurl4* && $1 == *libarchive13* && $1 == *qt6-qpa-plugins* ]]' _ "$depends"
check "desktop-file-validate accepts the desktop entry" \
  desktop-file-validate "$unpacked/usr/share/applications/orbhaven-installer.desktop"
check "lintian reports no errors" lintian --fail-on error "$deb"

apt_get install --reinstall "$root/$deb" >/dev/null
package_installed=yes
check "apt installed the package" test -x /usr/bin/orbhaven-installer
check "the installed program opens the $expected_screen" first_screen_is /usr/bin/orbhaven-installer
apt_get remove orbhaven-installer >/dev/null
package_installed=
check "apt removed the package and its files" \
  bash -c '! dpkg -s orbhaven-installer >/dev/null 2>&1 && test ! -e /usr/bin/orbhaven-installer'

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
