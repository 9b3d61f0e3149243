#!/usr/bin/env bash
# Remakes the pictures in docs/screenshots/ as a desktop user sees the windows: on a virtual
# X display under the openbox window manager, frames and title bars included, taken from the
# screen. One more picture shows the connected window at twice the size (QT_SCALE_FACTOR=2),
# as on a high-resolution screen.
#
#   bash tools/screenshots-wm.sh [FOLDER]     (default: docs/screenshots; needs a build)
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-docs/screenshots}"
bin=build/default/tests/gui/newpellox-screenshots
if [ ! -x "$bin" ]; then
  echo "screenshots-wm: build first (cmake --preset default && cmake --build --preset default)" >&2
  exit 1
fi
mkdir -p "$out"

tools/under-openbox.sh "$bin" "$out"

scaled=$(mktemp -d)
trap 'rm -rf "$scaled"' EXIT
QT_SCALE_FACTOR=2 tools/under-openbox.sh "$bin" "$scaled" >/dev/null
cp "$scaled/main_connected.png" "$out/main_connected_scale_2.png"
echo "$out/main_connected_scale_2.png"
