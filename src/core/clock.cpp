#include "core/clock.h"

#include <chrono>
#include <thread>

namespace pellox {

void SleepPauser::PauseMs(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace pellox
