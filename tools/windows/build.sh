#!/usr/bin/env bash
# Cross-builds the Windows installer, build/windows/OrbHaven-Installer.exe, with MinGW-w64.
#
# Qt (qtbase), curl (Schannel) and libarchive come from Debian's own source packages and are built
# once as static libraries into a cache, one folder per library named after its version and a
# hash of its build options; later runs reuse them and build only the installer.
#
#   tools/windows/build.sh                 libraries when missing, then the installer
#   tools/windows/build.sh libs [NAME...]  only the libraries (qtbase, curl, libarchive)
#   tools/windows/build.sh prefix NAME     prints the cached install folder of a library
#
# ORBHAVEN_WINDOWS_CACHE   cache folder (default: ~/.cache/orbhaven/windows)
# ORBHAVEN_WINDOWS_BUILD   build folder of the installer (default: build/windows)
# ORBHAVEN_WINDOWS_JOBS    parallel jobs (default: the number of cores)
# Extra arguments after `--` go to the installer's CMake configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cache=${ORBHAVEN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orbhaven/windows}
jobs=${ORBHAVEN_WINDOWS_JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32

log() { echo "windows build: $*" >&2; }

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Retries while another apt or dpkg run holds the locks.
apt_retry() {
  local attempt
  for attempt in $(seq 1 60); do
    if as_root env DEBIAN_FRONTEND=noninteractive "$@"; then return 0; fi
    log "apt busy or failing, retrying ($attempt)"
    sleep 10
  done
  return 1
}

install_packages() {
  local wanted=(cmake ninja-build dpkg-dev g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
                qt6-base-dev-tools binutils-mingw-w64-x86-64)
  local missing=() name
  for name in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "ok installed" || missing+=("$name")
  done
  if ((${#missing[@]})); then
    apt_retry apt-get update -qq
    apt_retry apt-get install -y -qq "${missing[@]}"
  fi
}

# apt-get source needs deb-src entries; adds them for the machine's own Debian suite.
ensure_deb_src() {
  if [[ -n $(apt-cache showsrc --only-source qt6-base 2>/dev/null | head -1) ]]; then return; fi
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")
  log "adding deb-src entries for Debian $codename"
  as_root tee /etc/apt/sources.list.d/orbhaven-deb-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_retry apt-get update -qq
}

# The version apt would fetch for a source package, e.g. 6.4.2+dfsg-10, into versions[PACKAGE];
# asked once per run (apt takes seconds to answer).
declare -A versions=()
source_version() {
  [[ -n ${versions[$1]:-} ]] && return
  versions[$1]=$(apt-get source --print-uris --only-source "$1" 2>/dev/null |
    sed -n "s/^'[^']*' $1_\([^ ]*\)\.dsc .*/\1/p" | head -1)
}

# Fetches and unpacks (with Debian's patches) a source package into $2; prints the source folder.
fetch_source() {
  local package=$1 version=$2 into=$3
  rm -rf "$into"
  mkdir -p "$into"
  (cd "$into" && apt-get source -qq --only-source "$package=$version" >&2)
  find "$into" -mindepth 1 -maxdepth 1 -type d | head -1
}

# Build options of each library. Changing them changes the cache key.
qtbase_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_testlib=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF -DFEATURE_system_zlib=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)
curl_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF
  -DCURL_USE_GSSAPI=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_ZLIB=OFF
  -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON
  -DENABLE_MANUAL=OFF -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
)
# zlib is the MinGW one, static. Its check for ZLIB_WINAPI would run a program, which a cross
# build cannot (CMake crashes on it): the answer is given, as that zlib is built without it.
mingw_zlib=/usr/$triple/lib/libz.a
libarchive_options=(
  -DCMAKE_BUILD_TYPE=Release -DENABLE_ZLIB=ON -DZLIB_LIBRARY="$mingw_zlib" -DZLIB_WINAPI=OFF
  -DZLIB_WINAPI_WITH_LIB="$mingw_zlib" -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF
  -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF
  -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_BZip2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF
  -DENABLE_PCREPOSIX=OFF -DENABLE_LibGCC=OFF -DENABLE_ICONV=OFF -DENABLE_ACL=OFF
  -DENABLE_XATTR=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF
  -DENABLE_WERROR=OFF
)

library_package() {
  case $1 in
    qtbase) echo qt6-base ;;
    curl) echo curl ;;
    libarchive) echo libarchive ;;
    *) log "unknown library: $1"; exit 2 ;;
  esac
}

# Cache folder of a library: version plus a hash of its options, the toolchain file and compiler.
library_prefix() {
  local name=$1 version=$2 options_var="${1}_options[@]" key
  key=$( { printf '%s\n' "${!options_var}"; cat "$toolchain"; "$triple-g++-posix" --version | head -1; } |
         sha256sum | cut -c1-12)
  echo "$cache/$name-$version-$key"
}

build_library() {
  local name=$1 package version prefix work source
  package=$(library_package "$name")
  source_version "$package"
  version=${versions[$package]}
  if [[ -z $version ]]; then log "no source package $package found"; exit 1; fi
  prefix=$(library_prefix "$name" "$version")
  if [[ -f $prefix/.complete ]]; then log "$name $version cached in $prefix"; return; fi
  work=$cache/work/$name
  # A build cut short (Qt's takes long) goes on where it stopped, when it was configured for the
  # same folder; anything else starts afresh.
  if [[ -f $work/configured-for && $(<"$work/configured-for") == "$prefix" && -f $work/build/build.ninja ]]; then
    log "resuming the build of $name $version into $prefix"
  else
    log "building $name $version into $prefix"
    rm -rf "$work"
    source=$(fetch_source "$package" "$version" "$work/src")
    local options_var="${name}_options[@]"
    rm -rf "$prefix"
    nice -n 10 cmake -S "$source" -B "$work/build" -G Ninja -Wno-dev \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "${!options_var}"
    printf '%s\n' "$prefix" > "$work/configured-for"
  fi
  nice -n 10 cmake --build "$work/build" -j"$jobs"
  cmake --install "$work/build" >/dev/null
  rm -rf "$work"
  touch "$prefix/.complete"
  log "$name $version done"
}

print_prefix() {
  local package
  package=$(library_package "$1")
  source_version "$package"
  library_prefix "$1" "${versions[$package]}"
}

build_libraries() {
  local names=("$@") name
  ((${#names[@]})) || names=(qtbase curl libarchive)
  install_packages
  ensure_deb_src
  mkdir -p "$cache"
  for name in "${names[@]}"; do build_library "$name"; done
}

build_installer() {
  local build=${ORBHAVEN_WINDOWS_BUILD:-$root/build/windows}
  local qt curl archive name
  # Looked up here, outside the command substitutions below, so that they reuse the answers.
  for name in qtbase curl libarchive; do source_version "$(library_package "$name")"; done
  qt=$(print_prefix qtbase)
  curl=$(print_prefix curl)
  archive=$(print_prefix libarchive)
  # The toolchain file of this clone, whichever clone built the cached Qt; curl and libarchive
  # are searched in their own folders besides the MinGW tree.
  "$qt/bin/qt-cmake" -S "$root" -B "$build" -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DQT_ADDITIONAL_PACKAGES_PREFIX_PATH="$curl;$archive" \
    -DORBHAVEN_BUILD_TESTS=OFF -DORBHAVEN_BUILD_TOOLS=OFF "$@" >/dev/null
  nice -n 10 cmake --build "$build" -j"$jobs" --target orbhaven-installer
  log "built ${build#"$root"/}/OrbHaven-Installer.exe"
}

case ${1:-} in
  libs) shift; build_libraries "$@" ;;
  prefix) print_prefix "$2" ;;
  *)
    extra=()
    if [[ ${1:-} == -- ]]; then shift; extra=("$@"); fi
    build_libraries
    build_installer "${extra[@]}"
    ;;
esac
