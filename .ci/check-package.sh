#!/usr/bin/env bash
# Installs the optimised build into a temporary root, builds the Debian package and unpacks
# it into another, and checks that the programs, the desktop entry, the icons and the
# manual pages land where a desktop and man look for them, and that the installed programs
# run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/default
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

expected=(
  usr/bin/newpellox usr/bin/pellox usr/bin/pellox-sim usr/lib/newpellox/pellox-port-list.so
  usr/share/applications/newpellox.desktop
  usr/share/man/man1/newpellox.1 usr/share/man/man1/pellox.1 usr/share/man/man1/pellox-sim.1
)
for size in 16 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/newpellox.png")
done

check() {
  local where=$1 missing=0
  for f in "${expected[@]}"; do
    if [ ! -s "$where/$f" ]; then echo "missing: $f" >&2; missing=1; fi
  done
  [ "$missing" -eq 0 ]
  "$where/usr/bin/pellox" --version
  # probe loads the port list from the library folder, image loads libcrypto.
  "$where/usr/bin/pellox" probe --simulate >/dev/null
  "$where/usr/bin/pellox" image tests/data/image/params.mot | grep -q '^SHA-256 of the pages: [0-9a-f]\{64\}$'
}

cmake --install "$build" --prefix "$root/install/usr" >/dev/null
check "$root/install"

(cd "$build" && rm -f newpellox_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/newpellox_*.deb)
dpkg-deb -x "$deb" "$root/deb"
check "$root/deb"
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6
dpkg-deb --field "$deb" Depends | grep -q libssl3
# ELF files are read by the program's own reader: no libelf.
if dpkg-deb --field "$deb" Depends | grep -q libelf; then
  echo "the package depends on libelf, which no program links" >&2
  exit 1
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/deb/usr/share/applications/newpellox.desktop"
fi
echo "package: $(basename "$deb") installs $(dpkg-deb -c "$deb" | grep -vc '/$') files"
