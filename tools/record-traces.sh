#!/usr/bin/env bash
# Records the seeded traces of tests/data/traces/ again: each a pellox command run against the
# in-process simulated box (tests/record/record_traces.cpp lists them), from tests/data, so that
# the traces name their files relative to it. Run it when a change of the programs alters what
# goes on the wire on purpose; then look at the difference (git diff tests/data/traces) before
# committing it. A user's trace that joined the folder is not recorded again: it stays what that
# box did.
#
#   bash tools/record-traces.sh [BUILD FOLDER]      default: build/default
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
cmake --build "$build" --target pellox_record_traces
"$build/tests/pellox_record_traces" "$PWD/tests/data"
