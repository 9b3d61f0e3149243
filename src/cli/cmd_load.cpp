// pellox load: copy an image file into the box's own store with the session description,
// on the same operation monitor as the window's Load button. The target options describe
// the session as the wizard would; no target needs to be connected.
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/given_file.h"
#include "cli/options_wizard.h"
#include "cli/target_options.h"
#include "cli/target_session.h"
#include "cli/terminal_operation.h"
#include "operations/load.h"
#include "operations/operation_runner.h"
#include "operations/write.h"

namespace pellox::cli {
namespace {

void Usage() {
    std::cout << "usage: pellox load FILE [options]\n"
                 "Finds the box and loads FILE (a Motorola S-record or Intel HEX file) into\n"
                 "its own store as the window's Load button does, with the session that the\n"
                 "target options describe (an RL78 session unless --group says otherwise)\n"
                 "and the file's parameter values. A progress bar is drawn on a terminal.\n"
                 "Exit status 0 when the load completed, 1 when finding the box, reading the\n"
                 "file or loading failed (the message is on standard error), 2 for bad usage.\n\n"
              << TargetOptionsHelp() << "\nConnection:\n"
              << CommonOptionsHelp(true);
}

int RunLoad(int argc, char** argv) {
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
        std::cerr << "pellox load: " << error << "\n";
        return kExitUsage;
    }
    if (common.help) {
        Usage();
        return kExitOk;
    }
    if (!file) {
        std::cerr << "pellox load: name the image file to load\n";
        return kExitUsage;
    }
    if (::access(file->c_str(), R_OK) != 0) {
        std::cerr << "pellox load: cannot read '" << *file << "'\n";
        return kExitUsage;
    }
    std::string error;
    if (!PrepareTargetOptions(target, common, error)) {
        if (!error.empty()) std::cerr << "pellox load: " << error << "\n";
        return kExitUsage;
    }

    TargetSession session(common, target);
    int status = session.Find();
    if (status != kExitOk) {
        if (common.json)
            std::cout << "{\"ok\":false,\"message\":" << JsonString(session.Failure()) << "}\n";
        return status;
    }
    Application& app = session.App();
    TickLoop loop;
    OperationMonitor monitor(app, loop);
    LoadOperation load(app);
    monitor.Attach(op::kLoad, load);
    OptionsWizard wizard(target.choices, session.Messages());
    GivenFile files(*file);
    DirectLoading loading;
    DialogImageChooser chooser(app, files, loading);
    // Page-list records and pages: one answer for the list, one a page.
    TerminalOperationResult result = RunOnTerminal(
        session, monitor, loop, "Load", op::kLoad, common.json,
        [&] { StartLoad(app, monitor, wizard, chooser); },
        [&] { return static_cast<unsigned>(app.operation.pageIndex); },
        [&] { return static_cast<unsigned>(app.image.PageCount) + 1; });
    if (common.json) {
        std::cout << "{\"ok\":" << (result.ok ? "true" : "false")
                  << ",\"message\":" << JsonString(result.message)
                  << ",\"pages\":" << app.image.LoadedPageCount << "}\n";
    }
    return result.ok ? kExitOk : kExitFailed;
}

const Registrar registrar({"load", "load an image file into the box's own store", RunLoad});

}  // namespace
}  // namespace pellox::cli
