/*
 * Runs one operation of an open session to its end or time limit while drawing its progress, and
 * reduces the outcome to a flag and a message. Messages are held meanwhile, so they do not break
 * into the progress display.
 */
#include "cli/terminal_operation.h"

#include <cctype>
#include <iostream>

#include "app/application.h"
#include "cli/target_options.h"
#include "cli/target_session.h"
#include "cli/terminal_progress.h"
#include "operations/operation_runner.h"

namespace pellox::cli {

TerminalOperationResult RunOnTerminal(TargetSession& session, OperationMonitor& monitor,
                                      TickLoop& loop, const char* name, uint8_t operationCode,
                                      bool json, const std::function<void()>& start,
                                      const std::function<unsigned()>& done,
                                      const std::function<unsigned()>& total) {
    Application& app = session.App();
    TerminalProgress progress(name, !json);
    CommandMessages& messages = session.Messages();
    // Remembers the count so that a message from before, for example from connecting, is not
    // reported as this operation's result.
    const std::size_t shownBefore = messages.shown.size();
    messages.Hold();
    start();
    // Asked once and after start(), so total() may rely on what start() sets up. The number serves
    // both the time limit and the progress.
    const unsigned steps = total();
    MonitorOutcome outcome =
        RunOperation(monitor, loop, OperationTimeLimit(operationCode, steps),
                     [&] { progress.Update(app.window.progressPosition, done(), steps); });
    progress.Finish();
    messages.Release(false);
    TerminalOperationResult result;
    result.ok = outcome == MonitorOutcome::Completed;
    if (messages.shown.size() > shownBefore) result.message = messages.shown.back().text;
    // Still running here means the time limit passed. The text replaces any message taken above:
    // "Write" gives "the write did not end in time".
    if (outcome == MonitorOutcome::Running) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        result.message = "the " + lower + " did not end in time";
        std::cerr << "pellox " << lower << ": " << result.message << "\n";
    }
    return result;
}

}  // namespace pellox::cli
