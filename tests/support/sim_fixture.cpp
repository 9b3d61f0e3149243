/*
 * Polls the port every millisecond; the count is checked before the deadline, so bytes already
 * queued succeed even with a zero timeout.
 */
#include "support/sim_fixture.h"

#include <chrono>
#include <thread>

namespace pellox::testing {

bool WaitForQueued(Port& port, int count, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (port.BytesWaiting() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace pellox::testing
