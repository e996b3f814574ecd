#!/bin/sh
# Converts the installer's icon (src/GUI/static/icon.png) into the Windows icon that the
# executable carries as a resource, with the sizes Explorer, the title bar and the task bar ask
# for. Run it again whenever the PNG changes and commit the result. Needs ImageMagick.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
source_png="$root/src/GUI/static/icon.png"
target="$root/src/GUI/windows/resources/icon.ico"

# -strip drops the time stamps, so the same PNG always gives the same file.
convert "$source_png" -strip -background none \
  -define icon:auto-resize=256,64,48,40,32,24,20,16 "$target"
echo "written: ${target#"$root"/}"
