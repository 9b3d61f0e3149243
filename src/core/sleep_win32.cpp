#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "core/sleep.h"

namespace pellox {

// Windows sleeps in whole milliseconds (and its scheduler may stretch them): the time left
// is rounded up, so that a short sleep is a sleep and not a spin, and none ends early.
void SleepUntil(std::chrono::steady_clock::time_point when) {
    for (;;) {
        const auto left = when - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return;
        ::Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
}

}  // namespace pellox
