#!/usr/bin/env bash
# Runs a command on a virtual X display of its own. Xvfb picks a free display number itself
# (-displayfd) and reports it once it accepts connections, so runs started at the same moment
# never land on one display, nor on a display of another program.
#
#   tools/virtual-display.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGUMENT...]
#
# The command gets DISPLAY and an XAUTHORITY holding the display's cookie; the display ends with
# the command, whose exit status is this script's.
set -euo pipefail

screen=1280x1024x24
if [[ ${1:-} == --screen ]]; then
  screen=$2
  shift 2
fi
if (($# == 0)); then
  echo "usage: $0 [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGUMENT...]" >&2
  exit 2
fi

auth_dir=$(mktemp -d "${TMPDIR:-/tmp}/virtual-display.XXXXXX")
xvfb_pid=
finish() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$auth_dir"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP

# The server reads every cookie of its file at start, whatever display the entry names; clients
# look theirs up by display number, which is added once the server has told it.
export XAUTHORITY=$auth_dir/Xauthority
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
touch "$XAUTHORITY"
xauth -q add :0 . "$cookie"

# -noreset: the server would otherwise reset whenever its last client leaves (a quick xdotool
# call before the program under test has connected, say) and refuse connections meanwhile.
coproc xvfb { exec Xvfb -displayfd 1 -auth "$XAUTHORITY" -screen 0 "$screen" -nolisten tcp -noreset 2>"$auth_dir/xvfb.log" </dev/null; }
xvfb_pid=$xvfb_PID
if ! read -r -t 30 number <&"${xvfb[0]}" || [[ ! $number =~ ^[0-9]+$ ]]; then
  echo "Xvfb did not start:" >&2
  cat "$auth_dir/xvfb.log" >&2
  exit 1
fi
xauth -q add ":$number" . "$cookie"
export DISPLAY=:$number

status=0
"$@" || status=$?
exit "$status"
