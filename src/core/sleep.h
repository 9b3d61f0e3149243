// Sleeping until a point in time of std::chrono::steady_clock, as closely as the platform
// allows and never shorter.
#pragma once

#include <chrono>

namespace pellox {

void SleepUntil(std::chrono::steady_clock::time_point when);

}  // namespace pellox
