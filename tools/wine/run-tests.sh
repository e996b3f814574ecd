#!/usr/bin/env bash
# The Windows backend's tests, run natively under Wine: cross-builds tests/windows with
# MinGW-w64, makes a throwaway 64-bit Wine prefix (headless, its user folders plain folders
# inside it), lays out the fixtures (a real MSI package built with wixl in a folder with blanks,
# trees with symbolic links made from this side), runs the native test program, then checks from
# this side the shortcut files, the removed package, and that the registry the program leaves is
# the one the simulated backend leaves for the same sequence of installations.
#
#   tools/wine/run-tests.sh [HOST_BUILD_DIR]
#
# HOST_BUILD_DIR: a configured build of the project (default build/test) in which the
# simulation's side of the registry comparison is built. The last line reads "N passed, M failed";
# the exit status is non-zero when anything failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
host_build=${1:-build/test}
cross_build=build/wine
jobs=2

passed=0
failed=0
check() { # check NAME COMMAND...: one check of this script, reported like the program's cases
  local name=$1; shift
  if "$@"; then
    echo "PASS $name"; passed=$((passed + 1))
  else
    echo "FAIL $name"; failed=$((failed + 1))
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [[ $failed -eq 0 ]]
}

started=$SECONDS
echo "== Windows backend under Wine: cross build (MinGW-w64)"
cmake -S tests/windows -B "$cross_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$cross_build" -j"$jobs"

echo "== simulation's side of the registry comparison"
if [[ ! -f "$host_build/CMakeCache.txt" ]]; then
  cmake -S . -B "$host_build" -G Ninja -DORBHAVEN_DEV_OVERRIDES=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$host_build" -j"$jobs" --target simulated_registry_sequence
simulated_sequence=$(find "$host_build" -name simulated_registry_sequence -type f -perm -u+x | head -n 1)
build_seconds=$((SECONDS - started))

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbhaven-wine.XXXXXX")
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CACHE_HOME="$scratch/home/.cache" XDG_RUNTIME_DIR="$scratch/run"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "== Wine prefix"
started=$SECONDS
user_dir=$(tools/wine/make-prefix.sh)
prefix_seconds=$((SECONDS - started))

echo "== fixtures"
fixtures="$WINEPREFIX/drive_c/orbhaven tests"
mkdir -p "$fixtures/Orb Haven Java" "$fixtures/bin"
wixl -a x64 -o "$fixtures/Orb Haven Java/java-21.msi" tests/windows/jdk_presence.wxs 2>/dev/null
cp "$cross_build/win32_backend_tests.exe" "$cross_build/test_client.exe" "$fixtures/bin/"
# Links made from this side, as a user's ln -s would: Wine shows a link to a directory as a
# directory with the reparse-point attribute.
tree="$fixtures/tree-with-directory-link"
mkdir -p "$tree/real"
head -c 100000 /dev/zero >"$tree/real/big.bin"
head -c 10 /dev/zero >"$tree/small.txt"
ln -s real "$tree/real-link"
tree="$fixtures/tree-with-parent-link"
mkdir -p "$tree/inner"
head -c 5 /dev/zero >"$tree/inner/file.bin"
ln -s .. "$tree/inner/up"

echo "== native tests under Wine"
started=$SECONDS
program_status=0
wine 'C:\orbhaven tests\bin\win32_backend_tests.exe' 'C:\orbhaven tests' | tee "$scratch/program.log" ||
  program_status=$?
wineserver -w
run_seconds=$((SECONDS - started))
summary=$(tr -d '\r' <"$scratch/program.log" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1 || true)
if [[ -n "$summary" ]]; then
  read -r program_passed _ program_failed _ <<<"$summary"
  passed=$((passed + program_passed))
  failed=$((failed + program_failed))
fi
check "the native test program ran to its end and passed" test "$program_status" -eq 0 -a -n "$summary"

echo "== checks from the Linux side"
check "the desktop shortcut lies in the prefix's desktop" test -f "$user_dir/Desktop/OrbHaven.lnk"
check "the start-menu shortcut lies in the prefix's start-menu programs" \
  test -f "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/OrbHaven.lnk"
check "the JDK package was deleted after its installation" test ! -e "$fixtures/Orb Haven Java/java-21.msi"

# The registry the native program left against the simulation's for the same sequence.
exports="$scratch/exports"
mkdir -p "$exports"
number=0
for key in 'HKLM\SOFTWARE\Microsoft\PowerShell\1\ShellIds\Microsoft.PowerShell' \
  'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\OrbHaven' 'HKCR\orbhaven'; do
  number=$((number + 1))
  # A key that cannot be exported leaves no file, and the comparison reports it missing.
  wine reg export "$key" "C:\\orbhaven tests\\export-$number.reg" /y >/dev/null 2>&1 || true
  touch "$fixtures/export-$number.reg"
  mv "$fixtures/export-$number.reg" "$exports/"
done
simulation="$scratch/simulation"
mkdir -p "$simulation"
ORBHAVEN_ROOT="$simulation" "$simulated_sequence" >/dev/null
check "the registry under Wine is the simulated backend's for the same installations" \
  python3 tools/wine/compare_registry.py "$simulation/registry.reg" "$exports"/*.reg

echo "times: build ${build_seconds}s, prefix ${prefix_seconds}s, tests ${run_seconds}s"
finish
