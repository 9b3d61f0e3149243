#!/usr/bin/env bash
# Builds the reply fuzz target (clang, libFuzzer, ASan + UBSan) and runs it for 30 seconds
# over a copy of its seed corpus. Exits non-zero when the target crashes or hangs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target reply_fuzz

work="$(mktemp -d /tmp/pellox-fuzz-replies-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
cp fuzz/corpus/replies/* "$work/corpus/"

seconds="${PELLOX_FUZZ_SECONDS:-30}"
status=0
build/fuzz/fuzz/reply_fuzz "$work/corpus" -max_total_time="$seconds" -timeout=10 \
    -max_len=256 -artifact_prefix="$work/artifacts/" -print_final_stats=1 || status=$?
if [ "$status" -ne 0 ]; then
    echo "reply_fuzz failed (exit $status); inputs that fail:" >&2
    for f in "$work"/artifacts/*; do
        [ -e "$f" ] || continue
        echo "--- $f" >&2
        od -A d -t x1 "$f" | head -10 >&2
    done
    exit "$status"
fi
echo "reply_fuzz: no crash in $seconds s"
