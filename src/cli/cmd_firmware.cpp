// pellox firmware: replace the box's firmware with a raw binary file, on the same operation
// monitor as the window's Firmware button.
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/given_file.h"
#include "cli/target_session.h"
#include "cli/terminal_operation.h"
#include "firmware/firmware_update.h"
#include "operations/operation_runner.h"
#include "operations/write.h"

namespace pellox::cli {
namespace {

void Usage() {
    std::cout << "usage: pellox firmware FILE.bin [options]\n"
                 "Finds the box (also one that asks for new firmware) and replaces its\n"
                 "firmware with FILE, taken as raw bytes, as the window's Firmware button\n"
                 "does; then the box is restarted. A progress bar is drawn on a terminal.\n"
                 "Exit status 0 when the update completed and the box restarted, 1 when\n"
                 "finding the box, reading the file, the update or the restart failed (the\n"
                 "message is on standard error), 2 for bad usage.\n\n"
              << CommonOptionsHelp(true);
}

int RunFirmware(int argc, char** argv) {
    CommonOptions common;
    std::optional<std::string> file;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        const std::string arg = argv[i];
        if (ParseCommonOption(argc, argv, i, common, error)) continue;
        if (error.empty() && !arg.empty() && arg[0] != '-' && !file) {
            file = arg;
            continue;
        }
        if (error.empty()) error = "unknown option '" + arg + "'";
        std::cerr << "pellox firmware: " << error << "\n";
        return kExitUsage;
    }
    if (common.help) {
        Usage();
        return kExitOk;
    }
    if (!file) {
        std::cerr << "pellox firmware: name the firmware file\n";
        return kExitUsage;
    }
    if (::access(file->c_str(), R_OK) != 0) {
        std::cerr << "pellox firmware: cannot read '" << *file << "'\n";
        return kExitUsage;
    }

    TargetSession session(common, TargetOptions{});
    int status = session.Find(/*firmwareUpdate=*/true);
    if (status != kExitOk) {
        if (common.json)
            std::cout << "{\"ok\":false,\"message\":" << JsonString(session.Failure()) << "}\n";
        return status;
    }
    Application& app = session.App();
    TickLoop loop;
    OperationMonitor monitor(app, loop);
    FirmwareUpdateOperation update(app);
    monitor.Attach(op::kFirmware, update);
    GivenFile files(*file);
    DirectLoading loading;
    DialogImageChooser chooser(app, files, loading);
    TerminalOperationResult result = RunOnTerminal(
        session, monitor, loop, "Firmware", op::kFirmware, common.json,
        [&] { StartFirmwareUpdate(app, monitor, chooser); },
        [&] { return static_cast<unsigned>(app.operation.pageIndex); },
        [&] { return static_cast<unsigned>(app.image.PageCount) + 1; });
    // A completed update whose restart the box did not acknowledge ends with its message.
    const bool ok = result.ok && result.message != kResetGuiText;
    if (common.json) {
        std::cout << "{\"ok\":" << (ok ? "true" : "false")
                  << ",\"message\":" << JsonString(result.message)
                  << ",\"pages\":" << app.image.LoadedPageCount << "}\n";
    }
    return ok ? kExitOk : kExitFailed;
}

const Registrar registrar({"firmware", "replace the box's firmware with a binary file",
                           RunFirmware});

}  // namespace
}  // namespace pellox::cli
