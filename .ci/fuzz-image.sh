#!/usr/bin/env bash
# Builds the image reader fuzz target (clang, libFuzzer, ASan + UBSan) and runs it for
# 60 seconds over a copy of the seed corpus. Exits non-zero when the target crashes,
# leaks, trips a sanitizer or hangs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

cmake --preset fuzz
cmake --build --preset fuzz --target image_reader_fuzz

work="$(mktemp -d /tmp/pellox-fuzz-image-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
cp fuzz/corpus/image/* "$work/corpus/"

# -timeout: one input may take at most 10 s (a hang counts as a failure);
# -rss_limit_mb: the reader holds a 2 MB image and the file, far below this.
status=0
build/fuzz/fuzz/image_reader_fuzz "$work/corpus" \
    -max_total_time="${PELLOX_FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -artifact_prefix="$work/artifacts/" -print_final_stats=1 || status=$?

if [ "$status" -ne 0 ]; then
    echo "image_reader_fuzz failed (exit $status); inputs that fail:" >&2
    for f in "$work"/artifacts/*; do
        [ -e "$f" ] || continue
        echo "--- $f" >&2
        od -A d -c "$f" | head -20 >&2
    done
    exit "$status"
fi
echo "image_reader_fuzz: no crash in ${PELLOX_FUZZ_SECONDS:-60} s"
