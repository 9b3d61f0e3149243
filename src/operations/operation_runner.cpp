/*
 * Drives a job that the monitor has already started, feeding it ticks until it ends or a time
 * limit passes. The loop must be the ticker the monitor was built on: the monitor arms it when the
 * job starts and stops it when the job ends, and that stop is what makes the loop return. The
 * other functions derive a time limit from a job's pacing and draw its progress as text.
 */
#include "operations/operation_runner.h"

#include <algorithm>

#include "core/clock.h"

namespace pellox {

MonitorOutcome RunOperation(OperationMonitor& monitor, TickLoop& loop,
                            std::chrono::milliseconds limit,
                            const std::function<void()>& afterTick) {
    if (!monitor.Running()) return monitor.LastOutcome();
    const bool ended = loop.Run(
        [&] {
            monitor.TickThrough();
            if (afterTick) afterTick();
        },
        [&monitor] { return monitor.AnswerWaiting(); }, limit,
        [&monitor](std::chrono::microseconds most) { monitor.WaitForInput(most); });
    // After a time-out the monitor still holds its job, so the outcome returned below is Running.
    if (!ended) loop.Stop();
    return monitor.LastOutcome();
}

std::chrono::milliseconds OperationTimeLimit(const JobPacing& pacing, unsigned steps) {
    constexpr int64_t kLateFactor = 4;
    constexpr int64_t kSlackMs = 10000;
    const int64_t perStep = static_cast<int64_t>(pacing.budgetTicks) * pacing.periodMs;
    // One step is added, so 0 steps still get a whole budget. With 9 steps, 100 ticks and 10 ms:
    // 10 * 1000 * 4 + 10000 = 50000 ms.
    return std::chrono::milliseconds((static_cast<int64_t>(steps) + 1) * perStep * kLateFactor +
                                     kSlackMs);
}

std::string ProgressBarText(int position, unsigned done, unsigned total, int width) {
    width = std::max(width, 1);
    const int filled = std::clamp(position, 0, 100) * width / 100;
    std::string text = "[";
    text.append(static_cast<std::size_t>(filled), '#');
    text.append(static_cast<std::size_t>(width - filled), '.');
    text += "] " + std::to_string(done) + "/" + std::to_string(total);
    return text;
}

}  // namespace pellox
