#!/usr/bin/env bash
# Makes the throwaway 64-bit Wine prefix $WINEPREFIX and prints the folder of its user
# (drive_c/users/NAME). The user's folders (Desktop, the start menu, ...) are linked into the
# Unix home by default; they become plain folders of the prefix, so that nothing the programs
# under test write lands outside it.
#
#   WINEPREFIX=DIR tools/wine/make-prefix.sh
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix to make}"
export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
wineboot --init >/dev/null 2>&1
wineserver -w
users="$WINEPREFIX/drive_c/users"
user_dir=$(find "$users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
while IFS= read -r -d '' link; do
  rm "$link" && mkdir "$link"
done < <(find "$user_dir" -maxdepth 5 -type l -print0)
echo "$user_dir"
