#!/usr/bin/env bash
# Runs one command on a virtual X display of its own (Xvfb) under the openbox window
# manager, the way a desktop user meets the window: with a title bar, a frame, and a
# manager that places, decorates and stacks the windows.
#
#   tools/under-openbox.sh COMMAND [ARGS...]
#
# The display number is chosen by the X server itself (-displayfd), so runs side by side
# (other builds, other users of the machine) cannot collide. The command's exit status is
# passed on; 77 (CTest's skip code) when Xvfb or openbox is not installed.
set -uo pipefail

if [ $# -eq 0 ]; then
  echo "usage: tools/under-openbox.sh COMMAND [ARGS...]" >&2
  exit 2
fi
for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "under-openbox: $tool is not installed (tools/setup.sh installs it)" >&2
    exit 77
  fi
done

# Screen size: large enough for the window at twice its size.
screen="${PELLOX_XVFB_SCREEN:-1600x1200x24}"

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The server writes its display number to the pipe once it accepts connections.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/displayfd" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
if ! read -r -t 20 display <"$work/displayfd" || [ -z "$display" ]; then
  echo "under-openbox: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"

# openbox with its stock settings, apart from the user's own configuration.
export XDG_CONFIG_HOME="$work/config"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The manager is running once it has announced itself on the root window.
for _ in $(seq 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then break; fi
  if ! kill -0 "$wm_pid" 2>/dev/null; then
    echo "under-openbox: openbox ended:" >&2
    cat "$work/openbox.log" >&2
    exit 1
  fi
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "under-openbox: openbox did not take the display" >&2
  exit 1
fi

# The program talks to this display through Qt's X11 platform, whatever the caller's
# environment asked for.
export QT_QPA_PLATFORM=xcb
"$@"
