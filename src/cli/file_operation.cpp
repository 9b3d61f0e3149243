#include "cli/file_operation.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>

#include "cli/box_command.h"
#include "cli/json_output.h"
#include "cli/stop_signal.h"
#include "operations/job.h"
#include "operations/write.h"

namespace pellox::cli {

namespace {

struct FileCommandOptions {
    CommonOptions common;
    TargetOptions target;
    std::string file;
    bool allowOutsideFlash = false;
};

// The image's data outside the connected target's flash, refused before anything is sent
// unless the user said to go on: kExitOk or kExitFailed (the ranges told).
int CheckAgainstFlash(BoxCommand& box, bool allowed, std::string& failure) {
    const Box& b = box.TheBox();
    const std::vector<AddressRange> outside = PagesOutsideFlash(b.settings, b.image);
    if (outside.empty()) return kExitOk;
    failure = kOutsideFlashText + RangesText(outside);
    std::fprintf(stderr, "%s\n", failure.c_str());
    if (allowed) return kExitOk;
    std::fprintf(stderr, "Nothing was written; --allow-outside-flash writes it anyway.\n");
    return kExitFailed;
}

int RunFileCommand(const FileOperation& operation, FileCommandOptions& options) {
    CheckCommonOptions(options.common);
    if (options.file.empty()) throw UsageError(std::string("name the ") + operation.fileWhat);
    if (::access(options.file.c_str(), R_OK) != 0) {
        throw UsageError("cannot read '" + options.file + "'");
    }
    const bool withTarget = operation.need != SessionNeed::BoxForFirmware;
    if (withTarget) PrepareTargetOptions(options.target, options.common);
    const bool json = options.common.json;

    StopSignal stop;
    BoxCommand box(options.common, operation.command);
    int status = kExitOk;
    switch (operation.need) {
        case SessionNeed::ConnectedTarget:
            status = box.Open(options.target.choices);
            break;
        case SessionNeed::DescribedSession:
            status = box.Find();
            if (status == kExitOk) box.Describe(options.target.choices);
            break;
        case SessionNeed::BoxForFirmware:
            status = box.Find(/*firmwareUpdate=*/true);
            break;
    }
    if (status == kExitOk) status = box.ReadImage(options.file, operation.firmwareFile);
    std::string failure = box.Failure();
    if (status == kExitOk && operation.toTargetFlash) {
        status = CheckAgainstFlash(box, options.allowOutsideFlash, failure);
    }
    if (status != kExitOk) {
        box.Close();
        if (json) PrintFailureJson(failure);
        return status;
    }
    const std::unique_ptr<Job> job = operation.make(box.TheBox());
    const JobReport report = box.Run(*job, json);
    status = JobExitStatus(report, box.Close());
    // After a firmware update the box restarts: the command ends once it answers again.
    std::string found;
    if (operation.need == SessionNeed::BoxForFirmware && status == kExitOk) {
        status = box.FindAfterRestart(found);
    }
    if (json) {
        Json out = JobJson(report, status, box);
        if (!found.empty()) out["box"] = found;
        out["pages"] = box.TheBox().image.LoadedPageCount;
        PrintJson(out);
    }
    return status;
}

}  // namespace

std::function<int()> DefineFileCommand(CLI::App& app, const CommandEnvironment& env,
                                       const FileOperation& operation) {
    auto options = std::make_shared<FileCommandOptions>();
    app.add_option("FILE", options->file)->group("");
    AddCommonOptions(app, options->common, env, /*withJson=*/true);
    if (operation.need != SessionNeed::BoxForFirmware) AddTargetOptions(app, options->target);
    if (operation.toTargetFlash) {
        app.add_flag("--allow-outside-flash", options->allowOutsideFlash,
                     "write even when the file has data outside the\n"
                     "target's flash (refused otherwise, with its ranges)");
    }
    app.footer(kStopHelp);
    return [&operation, options] { return RunFileCommand(operation, *options); };
}

}  // namespace pellox::cli
