#!/usr/bin/env bash
# Measures the installer's unpacking and directory walk against the system's tools, in the same
# run, on the same files:
#   - a JDK-shaped tar.gz of about 330 MB unpacked (the macOS JDK's layout, its symbolic links and
#     modes, written by make_trees.py) against `tar xzf` and `bsdtar -xf`;
#   - an SDK-shaped ZIP of about 75 entries and 60 MB against `unzip -q` and `bsdtar -xf`;
#   - get_tree_size over a large tree against `du -sb`.
# Each case runs 5 rounds, the tools alternating within a round, each into a fresh destination;
# the report gives the median wall time of each and the ratios of the installer's to them. The
# first round also checks that the installer unpacked the same names, types, modes, sizes and
# link targets as the reference tool.
# Targets: unpacking within 1.1x of bsdtar, get_tree_size at most 1.0x `du -sb`.
#
# Usage: bench/extraction/run.sh [build-directory] [tree-to-measure]
# The build directory (default build/bench) is configured as a Release build if needed.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${1:-build/bench}
tree=${2:-/usr}
rounds=5

tools/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBHAVEN_DEV_OVERRIDES=ON \
  -DORBHAVEN_BUILD_BENCH=ON -DORBHAVEN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target extraction_bench -j2 >/dev/null
tool=$PWD/$build_dir/bench/extraction_bench

work=$(mktemp -d "${TMPDIR:-/tmp}/extraction-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 bench/extraction/make_trees.py "$work/trees"
jdk_bytes=$(du -sb "$work/trees/jdk" | cut -f1)
tar czf "$work/java-21.tar.gz" -C "$work/trees/jdk" jdk-21.0.1+12
(cd "$work/trees/sdk" && zip -qry "$work/openjfx.zip" javafx-sdk-21.0.1)
rm -rf "$work/trees"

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

# listing <directory>: every entry's name, type, mode, size and link target, sorted.
listing() { (cd "$1" && find . -printf '%p %y %m %s %l\n' | LC_ALL=C sort); }
# The installer's result against tar's, once, so a fast run cannot be a wrong one.
for format in tgz zip; do
  archive=$work/java-21.tar.gz
  [[ $format == zip ]] && archive=$work/openjfx.zip
  rm -rf "$work/ours" "$work/theirs"; mkdir "$work/ours" "$work/theirs"
  "$tool" "unpack-$format" "$archive" "$work/ours"
  bsdtar -xf "$archive" -C "$work/theirs"
  if ! diff <(listing "$work/ours") <(listing "$work/theirs") >"$work/diff.txt"; then
    echo "the installer unpacked $(basename "$archive") differently from bsdtar:" >&2
    head -20 "$work/diff.txt" >&2
    exit 1
  fi
done
rm -rf "$work/ours" "$work/theirs"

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

echo "JDK tar.gz: $(du -b "$work/java-21.tar.gz" | cut -f1) bytes packed, $jdk_bytes unpacked, $(tar tzf "$work/java-21.tar.gz" | wc -l) entries"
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
