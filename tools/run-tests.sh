#!/usr/bin/env bash
# Runs the tests of a ctest preset once (no repeats). A test that fails and carries the label
# realtime (its outcome depends on real time: the programs' 10 ms probe window, whole-run time
# limits, the tick loop's periods; tests/CMakeLists.txt lists them) is run once more, and the
# log names every test retried. Any other failure fails the run without a second try, and so
# does a "FALSE SUCCESS" (a success that the simulated flash or the box's store does not bear
# out), whatever the label of the test that found it: that is no matter of timing.
#
#   bash tools/run-tests.sh PRESET [CTEST OPTIONS]     e.g. bash tools/run-tests.sh default -j 2
set -uo pipefail
cd "$(dirname "$0")/.."

preset=${1:?usage: bash tools/run-tests.sh PRESET [CTEST OPTIONS]}
shift
build="build/$preset"

status=0
ctest --preset "$preset" "$@" || status=$?
if [ "$status" -eq 0 ]; then
  echo "== Retried: none"
  exit 0
fi

failed_log="$build/Testing/Temporary/LastTestsFailed.log"
if [ ! -s "$failed_log" ]; then
  echo "== ctest failed (status $status) without a list of failed tests" >&2
  exit "$status"
fi
mapfile -t failed < <(cut -d: -f2- "$failed_log")
if grep -q "FALSE SUCCESS" "$build/Testing/Temporary/LastTest.log" 2>/dev/null; then
  echo "== A reported success that the target or the store does not bear out (not retried):" >&2
  grep -B2 -A2 "FALSE SUCCESS" "$build/Testing/Temporary/LastTest.log" >&2
  exit 1
fi
mapfile -t realtime < <(ctest --preset "$preset" -L realtime -N | sed -n 's/^ *Test *#[0-9]*: //p')
declare -A is_realtime=()
for name in "${realtime[@]}"; do is_realtime["$name"]=1; done

retry=()
others=()
for name in "${failed[@]}"; do
  if [ -n "${is_realtime[$name]:-}" ]; then retry+=("$name"); else others+=("$name"); fi
done
if [ ${#others[@]} -gt 0 ]; then
  echo "== Failed, not retried (no realtime label):" >&2
  printf '   %s\n' "${others[@]}" >&2
  exit 1
fi

echo "== Retried (label realtime, failed once): ${#retry[@]}"
printf '   %s\n' "${retry[@]}"
# ctest keeps the list of the last run's failures: rerun those, and only those with the label.
if ctest --preset "$preset" "$@" --rerun-failed -L realtime; then
  echo "== Retried tests passed the second time: ${retry[*]}"
  exit 0
fi
echo "== Retried tests failed again" >&2
exit 1
