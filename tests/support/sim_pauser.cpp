/*
 * Logs each pause, sleeps, then waits for the watched simulators one after another.
 */
#include "support/sim_pauser.h"

#include <algorithm>

#include "sim/pty_simulator.h"

namespace pellox::testing {

void SimPauser::PauseMs(int milliseconds) {
    ++count;
    // Keeps the length asked for: with capMs 10, a 500 ms pause still counts as 500.
    pauses.push_back(milliseconds);
    real_.PauseMs(capMs > 0 ? std::min(milliseconds, capMs) : milliseconds);
    for (sim::PtySimulator* s : watched_) s->WaitUntilAnswered(kAnswerWaitMs);
}

int SimPauser::Count(int milliseconds) const {
    return static_cast<int>(std::count(pauses.begin(), pauses.end(), milliseconds));
}

}  // namespace pellox::testing
