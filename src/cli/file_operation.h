// The commands that put one file through one monitored operation, as the window's button
// does: write, load and firmware. They share their options (FILE, --json, the target options
// where the operation needs a session, the connection) and their run: find the box (and
// connect the target), run the operation with a progress bar, print the result, disconnect.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/target_options.h"
#include "cli/target_session.h"
#include "cli/terminal_operation.h"

namespace pellox {
class Application;
class ImageChooser;
class MonitoredOperation;
class OperationMonitor;
}  // namespace pellox

namespace pellox::cli {

struct FileCommandOptions {
    CommonOptions common;
    TargetOptions target;
    std::string file;
};

struct FileOperation {
    const char* label;     // "Write": its progress bar and messages
    const char* fileWhat;  // "image file to write": what FILE is, for "name the ..."
    uint8_t code;          // the operation's code on the monitor
    SessionNeed need;      // what it needs before it starts
    bool withTarget;       // takes the target options
    unsigned extraSteps;   // steps of the progress bar beyond one a page
    std::unique_ptr<MonitoredOperation> (*make)(Application& app);
    // Starts the operation as its button does; the file comes through `chooser`.
    void (*start)(Application& app, OperationMonitor& monitor, ImageChooser& chooser,
                  const FileCommandOptions& options, TargetSession& session);
    // Whether a completed operation succeeded; null: whenever it completed.
    bool (*succeeded)(const TerminalOperationResult& result);
};

// Adds FILE and the options of `operation` to `app`; returns the command's run. With --json
// it prints {"ok":...,"message":...,"pages":...}.
std::function<int()> DefineFileCommand(CLI::App& app, const FileOperation& operation);

}  // namespace pellox::cli
