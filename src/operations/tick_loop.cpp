/*
 * Delivers ticks on the calling thread until the tick callback stops the loop or the limit passes.
 * Start has to come before Run, since a stopped loop returns true without a tick. The callback may
 * also call Start again; Run checks for both after each tick.
 */
#include "operations/tick_loop.h"

#include <algorithm>

namespace pellox {

void TickLoop::Start(int periodMs) {
    // 0 stands for stopped, so a period of 0 or less becomes 1 ms.
    periodMs_ = std::max(periodMs, 1);
    restarted_ = true;
}

void TickLoop::Stop() {
    periodMs_ = 0;
}

bool TickLoop::Run(const TickFn& tick, const ReadyFn& ready, std::chrono::milliseconds limit,
                   const WaitFn& wait) {
    ticks_ = 0;
    earlyTicks_ = 0;
    const auto deadline = time_->Now() + limit;
    auto period = std::chrono::milliseconds(Armed() ? periodMs_ : 1);
    auto next = time_->Now() + period;
    restarted_ = false;
    while (Armed()) {
        bool early = false;
        bool waited = false;
        for (;;) {
            auto now = time_->Now();
            // Tested before the grid point: a tick that falls due at the deadline is not
            // delivered.
            if (now >= deadline) return false;
            if (now >= next) break;
            if (ready && ready()) {
                early = true;
                break;
            }
            if (ready && wait && !waited) {
                wait(std::chrono::duration_cast<std::chrono::microseconds>(
                    std::min(next, deadline) - now));
                waited = true;
                continue;
            }
            waited = false;
            time_->SleepUntil(ready ? std::min(next, now + kReadyCheckInterval)
                                    : std::min(next, deadline));
        }
        ++ticks_;
        if (early) ++earlyTicks_;
        tick();
        if (!Armed()) break;
        if (restarted_) {
            restarted_ = false;
            period = std::chrono::milliseconds(periodMs_);
            next = time_->Now() + period;
            continue;
        }
        if (early) continue;
        auto now = time_->Now();
        next += period;
        // With a period of 10, a tick due at 20 that returns at 47 first moves next to 30, then by
        // (17 / 10 + 1) * 10 to 50.
        if (next <= now) next += ((now - next) / period + 1) * period;
    }
    return true;
}

}  // namespace pellox
