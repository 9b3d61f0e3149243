#!/usr/bin/env bash
# Builds the fuzz target of the command line's lists (clang, libFuzzer, ASan + UBSan): the
# erase command's --blocks, the simulated box's --area and the target options' ID code. Runs
# it for 30 seconds over a copy of its seed corpus; exits non-zero when it crashes or hangs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target option_lists_fuzz

work="$(mktemp -d /tmp/pellox-fuzz-lists-XXXXXX)"
trap 'rm -rf "$work"' EXIT
seconds="${PELLOX_FUZZ_SECONDS:-30}"
mkdir -p "$work/corpus" "$work/artifacts"
cp fuzz/corpus/lists/* "$work/corpus/"
status=0
build/fuzz/fuzz/option_lists_fuzz "$work/corpus" -max_total_time="$seconds" -timeout=10 \
    -max_len=4096 -artifact_prefix="$work/artifacts/" -print_final_stats=1 || status=$?
if [ "$status" -ne 0 ]; then
    echo "option_lists_fuzz failed (exit $status); inputs that fail:" >&2
    for f in "$work"/artifacts/*; do
        [ -e "$f" ] || continue
        echo "--- $f" >&2
        od -A d -c "$f" | head -10 >&2
    done
    exit "$status"
fi
echo "option_lists_fuzz: no crash in $seconds s"
