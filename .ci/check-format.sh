#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what clang-format makes of it with
# the .clang-format at the root. `clang-format -i FILE` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
"$clang_format" --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files as clang-format writes them"
