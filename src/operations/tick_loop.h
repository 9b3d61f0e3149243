// A Ticker for programs without an event loop (the command line, benchmarks and tests): it
// delivers the ticks itself, on the calling thread, at the armed period.
#pragma once

#include <chrono>
#include <functional>

#include "core/clock.h"

namespace pellox {

// How often Run asks its `ready` function between two period ticks.
inline constexpr std::chrono::microseconds kReadyCheckInterval{100};

class TickLoop final : public Ticker {
public:
    // On the machine's steady clock, or on `time` (which must outlive the loop): the clock
    // of a simulated box in the same process.
    TickLoop() : time_(&steady_) {}
    explicit TickLoop(TimeSource& time) : time_(&time) {}

    void Start(int periodMs) override;
    void Stop() override;
    bool Armed() const { return periodMs_ > 0; }

    using TickFn = std::function<void()>;
    using ReadyFn = std::function<bool()>;
    // Blocks until input may have made `ready` true or the given time has passed.
    using WaitFn = std::function<void(std::chrono::microseconds)>;

    // Delivers ticks on a fixed grid of the armed period until the ticker is stopped
    // (true) or `limit` has passed (false, the timer stays armed). A tick that runs late
    // skips the grid points it missed instead of catching up in a burst. When `ready` is
    // given it is asked every kReadyCheckInterval between grid points, and a tick is
    // delivered at once when it answers true; the grid stays where it was. With `wait`
    // as well, the loop sleeps in `wait` instead of checking every kReadyCheckInterval, so
    // an answer is seen as it arrives; when `wait` comes back without `ready` turning true
    // (an answer still in pieces, a device gone), the next pause is a plain interval, so
    // input that stays queued never makes the loop spin.
    bool Run(const TickFn& tick, const ReadyFn& ready, std::chrono::milliseconds limit,
             const WaitFn& wait = {});

    // Ticks delivered by the last Run, and how many of them came early through `ready`.
    long Ticks() const { return ticks_; }
    long EarlyTicks() const { return earlyTicks_; }

private:
    SteadyTime steady_;
    TimeSource* time_;
    int periodMs_ = 0;        // 0 while stopped
    bool restarted_ = false;  // Start was called during a tick: the grid begins anew
    long ticks_ = 0;
    long earlyTicks_ = 0;
};

}  // namespace pellox
