#!/usr/bin/env bash
# Measures the installer's unpacking and directory walk against the system's tools, in the same
# run, on the same files:
#   - a JDK-shaped tar.gz (a JDK directory from /usr/lib/jvm, its symbolic links included)
#     against `tar xzf` and `bsdtar -xf`;
#   - an SDK-shaped ZIP of about 100 entries and 60 MB against `unzip -q` and `bsdtar -xf`;
#   - get_tree_size over a large tree against `du -sb`.
# Each case runs 5 rounds, the tools alternating within a round, each into a fresh destination;
# the report gives the median wall time of each and the ratios of the installer's to them.
# Targets: unpacking within 1.1x of bsdtar, get_tree_size at most 1.0x `du -sb`.
#
# Usage: bench/extraction/run.sh [build-directory] [tree-to-measure]
# The build directory (default build/release) is configured as a Release build if needed.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${1:-build/release}
tree=${2:-/usr}
rounds=5

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBHAVEN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target extraction_bench -j2 >/dev/null
tool=$PWD/$build_dir/bench/extraction_bench

work=$(mktemp -d "${TMPDIR:-/tmp}/extraction-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The largest JDK directory under /usr/lib/jvm, unpacked as the macOS JDK top directory.
jdk=$(for dir in /usr/lib/jvm/*/; do [[ -L ${dir%/} ]] || echo "$(du -sb "$dir" | cut -f1) $dir"; done | sort -n | tail -1 | cut -d' ' -f2)
jdk_bytes=$(du -sb "$jdk" | cut -f1)
if ((jdk_bytes < 250 * 1000 * 1000)); then
  echo "no JDK of 250 MB or more under /usr/lib/jvm (largest: $jdk, $jdk_bytes bytes)" >&2
  exit 1
fi
mkdir -p "$work/jdk-tree"
cp -a "$jdk" "$work/jdk-tree/jdk-21.0.1+12"
# A distribution's JDK links some files to the system's (cacerts to /etc/ssl); the vendor's
# package holds them as files, and the installer refuses links that leave the archive.
find "$work/jdk-tree" -type l -lname '/*' -print0 |
  while IFS= read -r -d '' link; do
    target=$(readlink -f "$link" || true)
    if [[ -f $target ]]; then cp --remove-destination "$target" "$link"; else rm -f "$link"; fi
  done
tar czf "$work/java-21.tar.gz" -C "$work/jdk-tree" jdk-21.0.1+12
rm -rf "$work/jdk-tree"

# An SDK of about 100 files, native libraries and archives, as the JavaFX SDK is shaped.
sdk=$work/sdk-tree/javafx-sdk-21.0.1
mkdir -p "$sdk"
# The 60 largest libraries and data files, the legal notices and 20 MB of source archive.
{
  (cd "$jdk" && find lib -type f ! -name modules ! -name src.zip -printf '%s %p\n' | sort -rn | head -60 | cut -d' ' -f2-)
  (cd "$jdk" && find legal -type f | sort | head -39)
} | (cd "$jdk" && tar cf - -T -) | tar xf - -C "$sdk"
head -c 20000000 "$jdk/lib/src.zip" >"$sdk/lib/src.zip"
(cd "$work/sdk-tree" && zip -qry "$work/openjfx.zip" javafx-sdk-21.0.1)
rm -rf "$work/sdk-tree"

now() { date +%s%N; }

# time_into <name> <command...>: runs the command in an empty $work/out, appends its time (ns).
time_into() {
  local name=$1; shift
  rm -rf "$work/out"; mkdir "$work/out"
  sync
  local start end
  start=$(now)
  "$@" >/dev/null
  end=$(now)
  echo $((end - start)) >>"$work/times.$name"
}

median() { sort -n "$work/times.$1" | sed -n "$(((rounds + 1) / 2))p"; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.0f ms", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }

rm -f "$work"/times.*
for ((round = 0; round < rounds; round++)); do
  time_into tgz_ours "$tool" unpack-tgz "$work/java-21.tar.gz" "$work/out"
  time_into tgz_tar tar xzf "$work/java-21.tar.gz" -C "$work/out"
  time_into tgz_bsdtar bsdtar -xf "$work/java-21.tar.gz" -C "$work/out"
  time_into zip_ours "$tool" unpack-zip "$work/openjfx.zip" "$work/out"
  time_into zip_unzip unzip -q "$work/openjfx.zip" -d "$work/out"
  time_into zip_bsdtar bsdtar -xf "$work/openjfx.zip" -C "$work/out"
done
rm -rf "$work/out"

# A first walk of each so that both meet a warm cache.
"$tool" tree-size "$tree" >/dev/null
du -sb "$tree" >/dev/null 2>&1 || true
for ((round = 0; round < rounds; round++)); do
  start=$(now); "$tool" tree-size "$tree" >/dev/null; end=$(now); echo $((end - start)) >>"$work/times.size_ours"
  start=$(now); du -sb "$tree" >/dev/null 2>&1 || true; end=$(now); echo $((end - start)) >>"$work/times.size_du"
done

echo "JDK tar.gz: $jdk copied as jdk-21.0.1+12, $(du -b "$work/java-21.tar.gz" | cut -f1) bytes packed, $jdk_bytes unpacked"
echo "SDK ZIP: $(unzip -l "$work/openjfx.zip" | tail -1 | awk '{print $2}') entries, $(du -b "$work/openjfx.zip" | cut -f1) bytes"
echo "Tree: $tree, $(find "$tree" -xdev 2>/dev/null | wc -l) entries"
echo "Median of $rounds rounds (wall time):"
printf '%-16s %-12s %-22s %-22s\n' case installer "reference (ratio)" "bsdtar -xf (ratio)"
printf '%-16s %-12s %-22s %-22s\n' "tar.gz" "$(ms "$(median tgz_ours)")" \
  "tar xzf $(ms "$(median tgz_tar)") ($(ratio "$(median tgz_ours)" "$(median tgz_tar)"))" \
  "$(ms "$(median tgz_bsdtar)") ($(ratio "$(median tgz_ours)" "$(median tgz_bsdtar)"))"
printf '%-16s %-12s %-22s %-22s\n' "zip" "$(ms "$(median zip_ours)")" \
  "unzip -q $(ms "$(median zip_unzip)") ($(ratio "$(median zip_ours)" "$(median zip_unzip)"))" \
  "$(ms "$(median zip_bsdtar)") ($(ratio "$(median zip_ours)" "$(median zip_bsdtar)"))"
printf '%-16s %-12s %-22s\n' "get_tree_size" "$(ms "$(median size_ours)")" \
  "du -sb $(ms "$(median size_du)") ($(ratio "$(median size_ours)" "$(median size_du)"))"
