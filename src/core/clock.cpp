/*
 * Makes the real-time waits by putting the calling thread to sleep.
 */
#include "core/clock.h"

#include <chrono>
#include <thread>

#include "core/sleep.h"

namespace pellox {

void SleepPauser::PauseMs(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SteadyTime::SleepUntil(TimePoint when) {
    // Without the qualification the name would find this method, which would call itself without
    // end.
    pellox::SleepUntil(when);
}

}  // namespace pellox
