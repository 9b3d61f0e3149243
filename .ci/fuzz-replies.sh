#!/usr/bin/env bash
# Builds the reply fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each for 30 seconds
# over a copy of its seed corpus: reply_fuzz reads whole replies into a flash map,
# reply_collect_fuzz collects replies from a scripted line into the frame buffer,
# trace_replay_fuzz reads a trace and replays it through the simulated box. Exits non-zero
# when a target crashes or hangs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target reply_fuzz reply_collect_fuzz trace_replay_fuzz

work="$(mktemp -d /tmp/pellox-fuzz-replies-XXXXXX)"
trap 'rm -rf "$work"' EXIT
seconds="${PELLOX_FUZZ_SECONDS:-30}"

# Each target with its corpus folder under fuzz/corpus.
for pair in reply_fuzz:replies reply_collect_fuzz:collect trace_replay_fuzz:traces; do
    target=${pair%%:*}
    corpus=${pair#*:}
    mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
    cp "fuzz/corpus/$corpus"/* "$work/$target/corpus/"
    status=0
    "build/fuzz/fuzz/$target" "$work/$target/corpus" -max_total_time="$seconds" -timeout=10 \
        -max_len=4096 -artifact_prefix="$work/$target/artifacts/" -print_final_stats=1 ||
        status=$?
    if [ "$status" -ne 0 ]; then
        echo "$target failed (exit $status); inputs that fail:" >&2
        for f in "$work/$target"/artifacts/*; do
            [ -e "$f" ] || continue
            echo "--- $f" >&2
            od -A d -t x1 "$f" | head -10 >&2
        done
        exit "$status"
    fi
    echo "$target: no crash in $seconds s"
done
