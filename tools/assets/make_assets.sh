#!/bin/sh
# Regenerate every file that tools/assets builds into src/GUI/static/:
# the font first, because the logo's lettering is drawn with it.
# Needs the Debian packages listed in tools/install-deps-assets.txt.
# The scripts run under the system interpreter, which has the Debian
# python3-fonttools and python3-pil modules.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 "$here/make_font.py"
/usr/bin/python3 "$here/make_images.py"
