#!/usr/bin/env bash
# `pellox image` against `objcopy -I srec -O binary` on the same 3,000,000-byte S3 file (the
# largest image file the programs accept: 32-byte S3 records from address 0, made by
# image_reader_bench --write-files, so every run reads the very same bytes), as whole
# processes run alternately in one session by alternate_runs (started with posix_spawn and
# timed from start to end, with no shell's own start-up on either side). Prints each one's
# median wall time and the ratio.
#
#   bash bench/image_vs_objcopy.sh [ROUNDS] [BUILD_DIR]     (defaults: 21, build/default)
#
# Needs the pellox, image_reader_bench and alternate_runs targets of BUILD_DIR built, and
# objcopy (binutils). PELLOX=PATH times another pellox program (an older build, say)
# instead of BUILD_DIR's.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-21}
build=${2:-build/default}
pellox=${PELLOX:-$build/src/pellox}
writer=$build/bench/image_reader_bench
timer=$build/bench/alternate_runs
for program in "$pellox" "$writer" "$timer"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: cmake --build --preset default" \
         "--target pellox image_reader_bench alternate_runs" >&2
    exit 2
  fi
done
command -v objcopy >/dev/null || { echo "objcopy missing (apt-get install binutils)" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$writer" --write-files="$dir" >/dev/null
file=$dir/records_s3.mot
[ "$(stat -c %s "$file")" -eq 3000000 ] || { echo "the S3 file is not 3,000,000 bytes" >&2; exit 1; }

# The file holds about 1.2 MB of data: a capacity of 2048 KB takes all of it.
pellox_command=("$pellox" image --capacity 2048 "$file")
objcopy_command=(objcopy -I srec -O binary "$file" "$dir/out.bin")

# Both read the same data: the pages' digest is that of objcopy's output padded with 0xFF to
# whole 256-byte pages.
"${objcopy_command[@]}"
size=$(stat -c %s "$dir/out.bin")
pad=$(((256 - size % 256) % 256))
expected=$( { cat "$dir/out.bin"; head -c "$pad" /dev/zero | tr '\0' '\377'; } | sha256sum | cut -d' ' -f1)
printed=$("${pellox_command[@]}" | sed -n 's/^SHA-256 of the pages: //p')
if [ "$printed" != "$expected" ]; then
  echo "pellox's digest $printed is not that of objcopy's output ($expected)" >&2
  exit 1
fi

read -r pellox_median objcopy_median < <("$timer" "$rounds" "${pellox_command[@]}" -- "${objcopy_command[@]}")
echo "file:    records_s3.mot (3,000,000 bytes, S3), $rounds alternating rounds"
printf 'pellox:  %8.2f ms  (%s image --capacity 2048 records_s3.mot)\n' \
  "$(awk "BEGIN { print $pellox_median / 1000 }")" "$pellox"
printf 'objcopy: %8.2f ms  (objcopy -I srec -O binary records_s3.mot out.bin)\n' \
  "$(awk "BEGIN { print $objcopy_median / 1000 }")"
awk "BEGIN { printf \"ratio:   %.2f (pellox / objcopy)\n\", $pellox_median / $objcopy_median }"
