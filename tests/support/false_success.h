// The tag of a check that finds a reported success which the simulated flash or the box's
// store does not bear out. tools/run-tests.sh fails a run that prints it at once: such a
// failure is never taken for one of timing and retried, whatever the test's label.
#pragma once

namespace pellox::testing {

inline constexpr const char* kFalseSuccess =
    "FALSE SUCCESS (a success the target or the store does not bear out): ";

}  // namespace pellox::testing
