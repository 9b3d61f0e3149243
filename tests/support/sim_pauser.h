// Pauses for in-process end-to-end tests: each pause is a real pause, and then waits
// (bounded) until the simulated boxes watched have answered everything the host wrote. A
// loaded machine may leave the simulator's thread unscheduled for longer than a 1 ms or
// 10 ms pause; with this seam a test sees the same exchange whatever the machine's speed.
// The programs themselves keep the plain pauses.
#pragma once

#include <vector>

#include "core/clock.h"

namespace pellox::sim {
class PtySimulator;
}

namespace pellox::testing {

class SimPauser final : public Pauser {
public:
    // How long one pause may wait for the simulator on top of its own length.
    static constexpr int kAnswerWaitMs = 5000;

    SimPauser() = default;
    explicit SimPauser(sim::PtySimulator& simulator) { Watch(simulator); }
    void Watch(sim::PtySimulator& simulator) { watched_.push_back(&simulator); }
    // Before a watched simulator goes away.
    void StopWatching() { watched_.clear(); }

    void PauseMs(int milliseconds) override;

    // Pauses taken so far, and those of a given length.
    int count = 0;
    std::vector<int> pauses;
    int Count(int milliseconds) const;
    // A cap on each real pause (0: none), so that long pauses cost a test little.
    int capMs = 0;

private:
    std::vector<sim::PtySimulator*> watched_;
    SleepPauser real_;
};

}  // namespace pellox::testing
