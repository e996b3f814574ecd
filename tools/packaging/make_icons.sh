#!/bin/sh
# Makes the installer's icon (src/GUI/static/icon.png, 256x256) into the icons the packages carry:
# the hicolor sizes of the Linux desktop entry (whose 16-64 px ones are also the window icon built
# into the program) and the .icns of the macOS bundle. Run it again
# whenever the PNG changes and commit the result. Needs ImageMagick and png2icns (icnsutils).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
source_png="$root/src/GUI/static/icon.png"
linux="$root/src/GUI/unix/resources/linux"
macos="$root/src/GUI/unix/resources/macos"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# -strip drops the time stamps, so the same PNG always gives the same files.
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$linux/icons/${size}x${size}"
  convert "$source_png" -strip -background none -resize "${size}x${size}" \
    "$linux/icons/${size}x${size}/orbhaven-installer.png"
done

# The .icns holds the sizes Finder and the Dock ask for, up to the source's own 256 px.
for size in 16 32 48 128 256; do
  convert "$source_png" -strip -background none -resize "${size}x${size}" "PNG32:$scratch/icon_$size.png"
done
mkdir -p "$macos"
png2icns "$macos/orbhaven-installer.icns" "$scratch"/icon_16.png "$scratch"/icon_32.png \
  "$scratch"/icon_48.png "$scratch"/icon_128.png "$scratch"/icon_256.png >/dev/null
echo "written: ${linux#"$root"/}/icons, ${macos#"$root"/}/orbhaven-installer.icns"
