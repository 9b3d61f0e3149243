#include "cli/file_operation.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli/given_file.h"
#include "cli/json_output.h"
#include "operations/operation_runner.h"
#include "operations/write.h"

namespace pellox::cli {

namespace {

int RunFileCommand(const FileOperation& operation, FileCommandOptions& options) {
    CheckCommonOptions(options.common);
    if (options.file.empty()) throw UsageError(std::string("name the ") + operation.fileWhat);
    if (::access(options.file.c_str(), R_OK) != 0) {
        throw UsageError("cannot read '" + options.file + "'");
    }
    if (operation.withTarget) PrepareTargetOptions(options.target, options.common);

    TargetSession session(options.common, options.target);
    int status = OpenForOperation(session, operation.need, options.common.json);
    if (status != kExitOk) return status;
    Application& app = session.App();
    TickLoop loop;
    OperationMonitor monitor(app, loop);
    std::unique_ptr<MonitoredOperation> monitored = operation.make(app);
    monitor.Attach(operation.code, *monitored);
    GivenFile files(options.file);
    DirectLoading loading;
    DialogImageChooser chooser(app, files, loading);
    const TerminalOperationResult result = RunOnTerminal(
        session, monitor, loop, operation.label, operation.code, options.common.json,
        [&] { operation.start(app, monitor, chooser, options, session); },
        [&] { return static_cast<unsigned>(app.operation.pageIndex); },
        [&] { return static_cast<unsigned>(app.image.PageCount) + operation.extraSteps; });
    const bool ok = operation.succeeded ? operation.succeeded(result) : result.ok;
    status = session.Close();
    if (options.common.json) {
        PrintJson({{"ok", ok}, {"message", result.message}, {"pages", app.image.LoadedPageCount}});
    }
    return ok ? status : kExitFailed;
}

}  // namespace

std::function<int()> DefineFileCommand(CLI::App& app, const FileOperation& operation) {
    auto options = std::make_shared<FileCommandOptions>();
    app.add_option("FILE", options->file)->group("");
    AddCommonOptions(app, options->common, /*withJson=*/true);
    if (operation.withTarget) AddTargetOptions(app, options->target);
    return [&operation, options] { return RunFileCommand(operation, *options); };
}

}  // namespace pellox::cli
