#!/usr/bin/env bash
# Packs PNG pictures into one Windows icon file (.ico) for the programs' resources and the
# installer: an icon directory, one entry a picture, and each picture stored as it is (Windows
# reads PNG pictures in icons since Vista). Run by the Windows build (cmake/WindowsResources.cmake).
#
#   bash tools/make-ico.sh OUT.ico PICTURE.png...
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: bash tools/make-ico.sh OUT.ico PICTURE.png..." >&2
  exit 2
fi
out=$1
shift

# Little-endian numbers as bytes.
le8() { printf "\\x$(printf %02x $(($1 & 255)))"; }
le16() { le8 "$1"; le8 $(($1 >> 8)); }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }

# A PNG file's width and height, from its header chunk (bytes 16-23, big-endian).
png_size() {
  local signature
  signature=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
  if [ "$signature" != 89504e470d0a1a0a ]; then
    echo "make-ico: $1 is not a PNG file" >&2
    return 1
  fi
  local b
  read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
  echo $(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3])) \
       $(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))
}

count=$#
offset=$((6 + 16 * count))  # the directory, then its entries, then the pictures
tmp="$out.tmp"
trap 'rm -f "$tmp"' EXIT
{
  le16 0         # reserved
  le16 1         # an icon (2 would be a cursor)
  le16 "$count"
  for png in "$@"; do
    dims=$(png_size "$png")
    read -r width height <<<"$dims"
    if [ "$width" -gt 256 ] || [ "$height" -gt 256 ]; then
      echo "make-ico: $png is larger than 256x256" >&2
      exit 1
    fi
    size=$(stat -c %s "$png")
    le8 $((width & 255))   # 0 stands for 256
    le8 $((height & 255))
    le8 0                  # no palette
    le8 0                  # reserved
    le16 1                 # colour planes
    le16 32                # bits a pixel
    le32 "$size"
    le32 "$offset"
    offset=$((offset + size))
  done
  cat "$@"
} >"$tmp"
mv "$tmp" "$out"
