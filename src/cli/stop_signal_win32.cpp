/*
 * Records console stop events in a flag that commands poll through Requested.
 */
#include <windows.h>

#include <atomic>

#include "cli/stop_signal.h"

namespace pellox::cli {

namespace {

// Atomic because Windows calls the handler on a thread of its own.
std::atomic<bool> requested{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            // The exchange sets the flag and returns its old value in one step, so of two events
            // close together the second one ends the process.
            if (requested.exchange(true)) ::ExitProcess(kExitStopped);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

StopSignal::StopSignal() {
    requested = false;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopSignal::~StopSignal() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

bool StopSignal::Requested() {
    return requested.load();
}

}  // namespace pellox::cli
