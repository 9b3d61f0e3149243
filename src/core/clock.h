// Pauses and timers: the two ways the core waits. Both are seams so that a view can
// decide how time passes and a test can tick by hand.
#pragma once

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

// Ids of the window timers.
inline constexpr int kMonitorTimerId = 102;
inline constexpr int kLoadingTimerId = 103;

class TimerService {
public:
    virtual ~TimerService() = default;
    virtual void Start(int timerId, int periodMs) = 0;
    virtual void Stop(int timerId) = 0;
};

}  // namespace pellox
