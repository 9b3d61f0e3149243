// Running an armed operation without a window: the ticks come from a TickLoop, a whole answer is
// taken as soon as it is queued instead of at the next period, and the next step goes out at once
// after it (the time-out still counts only the period ticks that find no answer).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "operations/operation_monitor.h"
#include "operations/tick_loop.h"

namespace pellox {

// Ticks the monitor until its operation ends or `limit` passes; `afterTick` runs after
// every tick. Returns the monitor's outcome (Running when the limit cut it short; the
// timer is then stopped).
MonitorOutcome RunOperation(OperationMonitor& monitor, TickLoop& loop,
                            std::chrono::milliseconds limit,
                            const std::function<void()>& afterTick = {});

// A generous bound for a job of `steps` steps paced as `pacing` says: every step may spend
// its whole budget of ticks, each tick late by a few periods.
std::chrono::milliseconds OperationTimeLimit(const JobPacing& pacing, unsigned steps);

// The progress bar as text: `width` cells filled as the window's bar would be (positions
// above 100 show a full bar), then the steps done of the total.
std::string ProgressBarText(int position, unsigned done, unsigned total, int width = 30);

}  // namespace pellox
