// Running one monitored operation from the command line: the starter, the ticks with a
// progress bar on the terminal, and the message it ended with. Erase and Write share it,
// and so will every later operation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pellox {
class OperationMonitor;
class TickLoop;
}  // namespace pellox

namespace pellox::cli {

class TargetSession;

struct TerminalOperationResult {
    bool ok = false;
    std::string message;  // the last message the operation showed, or why it was cut short
};

// Runs `start` (the button's starter), then ticks `monitor` until the operation ends.
// `done` and `total` give the steps for the progress bar; `total` is read once the starter
// has run. `name` ("Erase", "Write") labels the bar and the messages.
TerminalOperationResult RunOnTerminal(TargetSession& session, OperationMonitor& monitor,
                                      TickLoop& loop, const char* name, uint8_t operationCode,
                                      bool json, const std::function<void()>& start,
                                      const std::function<unsigned()>& done,
                                      const std::function<unsigned()>& total);

}  // namespace pellox::cli
