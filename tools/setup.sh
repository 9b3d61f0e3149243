#!/usr/bin/env bash
# Set-up of NewPellox on a fresh Debian 12 machine.
#
#   bash tools/setup.sh run    install what is missing, build, start the program
#   bash tools/setup.sh test   install what is missing, build every build, run every test
#
# Needs root (or sudo) only for apt-get.
set -euo pipefail

mode="${1:-}"
case "$mode" in
  run|test) ;;
  *) echo "usage: bash tools/setup.sh run|test" >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."

# Build tools, Qt 6 with Qt Serial Port, CLI11 and nlohmann-json (the command line's options
# and JSON, header-only), OpenSSL's libcrypto (SHA-256), libelf of elfutils (only for the test
# that checks the program's own ELF reader against it; the tests make their ELF files with
# binutils' ld and objcopy), the test and benchmark libraries,
# clang with its libFuzzer runtime, clang-format for the format check, the fonts the window uses
# (metric-compatible Arial substitutes, and a face with the Chinese glyphs of the about
# entry), and a virtual X display with a light window manager for the GUI tests and
# screenshots under a real window manager (Xvfb, openbox; xprop and xdotool to ask and
# drive it), help2man and the Debian packaging tools for the manual pages and the
# package, and for the Windows build the MinGW-w64 cross compiler, GoogleTest's sources
# (built for Windows there) and wine to run it, with the fonts of wine (the faces Windows
# programs ask for), NSIS for its installer, and xz-utils and perl for the build of Qt for
# MinGW-w64.
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  libcli11-dev nlohmann-json3-dev libssl-dev libelf-dev binutils
  libgtest-dev googletest libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core fonts-wqy-microhei fontconfig
  xvfb openbox x11-utils xdotool
  help2man desktop-file-utils dpkg-dev
  g++-mingw-w64-x86-64 wine wine64 fonts-wine nsis xz-utils perl
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)

if [ "$mode" = run ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs"
  bin=build/default/src
  # A real box wins; without one the program runs against the simulated box.
  simulate=(--simulate)
  if "$bin/pellox" probe >/dev/null 2>&1; then simulate=(); fi
  if [ -x "$bin/ui/newpellox" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec "$bin/ui/newpellox" "${simulate[@]}"
  fi
  echo "No display found: running the command-line front end instead."
  exec "$bin/pellox" probe "${simulate[@]}"
fi

# test: the layers' includes point down and the code is formatted; then the builds, every
# test.
echo "== Layers"
bash .ci/check-includes.sh
echo "== Format"
bash .ci/check-format.sh
echo "== Qt for MinGW-w64: the build script's checks"
bash tools/test-build-qt-mingw.sh

# The Linux builds, every test. CTest time-outs bound every test. The in-process tests wait
# for the simulated box through their pause seam, so the optimised build runs its tests two
# at a time; the slower sanitizer build runs them one at a time. The tests whose outcome
# depends on real time (label realtime: the programs run as processes with their real 10 ms
# probe window, the tick loop's periods) can miss on a machine under heavy load: such a test
# that fails is run once more before it counts as failed, and the log names it
# (tools/run-tests.sh). Any other test runs once.
for preset in default asan; do
  echo "== Build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== Tests: $preset"
  if [ "$preset" = default ]; then
    bash tools/run-tests.sh "$preset" -j 2
    echo "== Soak (three minutes)"
    ctest --preset soak
    echo "== Package"
    bash .ci/check-package.sh
  else
    bash tools/run-tests.sh "$preset"
  fi
done

# The Windows build (the core, pellox.exe, the window and the unit tests, cross-compiled),
# its installer and portable archive, then its tests under wine: they need the default build
# too, for the simulated box and the Linux pellox to compare with, and the installer. The
# window is built on a static Qt for MinGW-w64 made from Debian's sources of this machine's
# Qt, once per machine (about 30 minutes on two cores; kept under ~/.cache/newpellox/).
echo "== Qt for MinGW-w64"
bash tools/build-qt-mingw.sh --jobs "$jobs"
echo "== Build: mingw"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
echo "== Package: mingw (installer and archive)"
cmake --build --preset mingw --target package
echo "== Tests: wine"
ctest --preset wine

# Fuzz targets run for a fixed time from their seed corpora.
for script in .ci/fuzz-*.sh; do
  [ -e "$script" ] || continue
  echo "== Fuzz: $script"
  bash "$script"
done
