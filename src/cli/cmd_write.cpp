// pellox write: connect the target, program an image file on the same operation monitor as
// the window's Write button, and disconnect.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/given_file.h"
#include "cli/target_options.h"
#include "cli/target_session.h"
#include "cli/terminal_operation.h"
#include "image/file_choice.h"
#include "operations/operation_runner.h"
#include "operations/write.h"

namespace pellox::cli {
namespace {

void Usage() {
    std::cout << "usage: pellox write FILE [options]\n"
                 "Connects the target as the window's Connect button does, programs FILE (a\n"
                 "Motorola S-record or Intel HEX file) as the window's Write button does, and\n"
                 "disconnects. A progress bar is drawn on a terminal. Exit status 0 when the\n"
                 "write completed, 1 when finding the box, connecting, reading the file,\n"
                 "writing or disconnecting failed (the message is on standard error), 2 for\n"
                 "bad usage.\n\n"
              << TargetOptionsHelp() << "\nConnection:\n"
              << CommonOptionsHelp(true);
}

int RunWrite(int argc, char** argv) {
    CommonOptions common;
    TargetOptions target;
    std::optional<std::string> file;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        const std::string arg = argv[i];
        if (ParseCommonOption(argc, argv, i, common, error)) continue;
        if (error.empty() && ParseTargetOption(argc, argv, i, target, error)) continue;
        if (error.empty() && !arg.empty() && arg[0] != '-' && !file) {
            file = arg;
            continue;
        }
        if (error.empty()) error = "unknown option '" + arg + "'";
        std::cerr << "pellox write: " << error << "\n";
        return kExitUsage;
    }
    if (common.help) {
        Usage();
        return kExitOk;
    }
    if (!file) {
        std::cerr << "pellox write: name the image file to write\n";
        return kExitUsage;
    }
    if (::access(file->c_str(), R_OK) != 0) {
        std::cerr << "pellox write: cannot read '" << *file << "'\n";
        return kExitUsage;
    }
    std::string error;
    if (!PrepareTargetOptions(target, common, error)) {
        if (!error.empty()) std::cerr << "pellox write: " << error << "\n";
        return kExitUsage;
    }

    TargetSession session(common, target);
    int status = OpenForOperation(session, common.json);
    if (status != kExitOk) return status;
    Application& app = session.App();
    TickLoop loop;
    OperationMonitor monitor(app, loop);
    WriteOperation write(app);
    monitor.Attach(op::kWrite, write);
    GivenFile files(*file);
    DirectLoading loading;
    DialogImageChooser chooser(app, files, loading);
    TerminalOperationResult result = RunOnTerminal(
        session, monitor, loop, "Write", op::kWrite, common.json,
        [&] { StartWrite(app, monitor, chooser); },
        [&] { return static_cast<unsigned>(app.operation.pageIndex); },
        [&] { return static_cast<unsigned>(app.image.PageCount); });
    const bool ok = result.ok;
    const std::string& message = result.message;
    const unsigned pages = app.image.LoadedPageCount;
    status = session.Close();
    if (common.json) {
        std::cout << "{\"ok\":" << (ok ? "true" : "false") << ",\"message\":" << JsonString(message)
                  << ",\"pages\":" << pages << "}\n";
    }
    return ok ? status : kExitFailed;
}

const Registrar registrar({"write", "connect the target, program an image file, disconnect",
                           RunWrite});

}  // namespace
}  // namespace pellox::cli
