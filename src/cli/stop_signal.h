// Ctrl+C (and SIGTERM, or closing the console on Windows) while a command talks to the box.
// The first one asks the command to stop: the exchange in flight ends, box and target are
// left as safe as the box allows, and the command says how far it got and ends with
// kExitStopped. A second one ends the process at once, with the same status.
#pragma once

namespace pellox::cli {

inline constexpr int kExitStopped = 130;

// What the help of a command that stops this way says of it.
inline constexpr const char* kStopHelp =
    "Ctrl+C (or SIGTERM) stops the command after the exchange in flight: a\n"
    "connected target is disconnected, the message says how far it got, and the\n"
    "exit status is 130. A second Ctrl+C ends it at once.";

class StopSignal {
public:
    // Takes the signals for the life of the object.
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // True once the first signal has come.
    static bool Requested();
};

}  // namespace pellox::cli
