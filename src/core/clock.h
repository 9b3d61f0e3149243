// Pauses and timers: the two ways the core waits. Both are seams so that a view can
// decide how time passes and a test can tick by hand.
#pragma once

#include <chrono>

namespace pellox {

class Pauser {
public:
    virtual ~Pauser() = default;
    virtual void PauseMs(int milliseconds) = 0;
};

// Blocks the calling thread; what the window, the command line and the end-to-end
// tests use.
class SleepPauser final : public Pauser {
public:
    void PauseMs(int milliseconds) override;
};

// The clock a loop of ticks runs on: the machine's steady clock, or the clock of a
// simulated box in the same process, which moves only when its host waits.
class TimeSource {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~TimeSource() = default;
    virtual TimePoint Now() = 0;
    // Returns once `when` has come (never sooner).
    virtual void SleepUntil(TimePoint when) = 0;
};

// std::chrono::steady_clock, and sleeps of the calling thread.
class SteadyTime final : public TimeSource {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void SleepUntil(TimePoint when) override;
};

// Where the ticks that pace a job come from: a Qt timer in the window, the tick loop on the
// command line, a test's hand. The operation monitor arms it with the job's period when the
// job starts and stops it when the job ends; the front end delivers each tick to the monitor.
class Ticker {
public:
    virtual ~Ticker() = default;
    // Starting a ticker that runs restarts it with the new period.
    virtual void Start(int periodMs) = 0;
    virtual void Stop() = 0;
};

}  // namespace pellox
