/*
 * Takes one file through one job on a box, from parsing the options to the exit status.
 * DefineFileCommand registers the options and returns a function; when called, it checks usage,
 * opens the log, takes the stop signals and hands RunOnBox to the runner for one box or for every
 * box. RunOnBox goes in a fixed order: session, file, flash check, job, close. The first step that
 * fails skips the later ones, and its status, outcome and text become the result.
 */
#include "cli/file_operation.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>

#include "cli/box_command.h"
#include "cli/every_box.h"
#include "cli/json_output.h"
#include "cli/production_log.h"
#include "cli/stop_signal.h"
#include "core/sha256.h"
#include "core/target_groups.h"
#include "image/file_choice.h"
#include "link/port_list.h"
#include "operations/job.h"
#include "operations/write.h"

namespace pellox::cli {

namespace {

struct FileCommandOptions {
    CommonOptions common;
    TargetOptions target;
    std::string file;
    bool allowOutsideFlash = false;
    bool everyBox = false;
    std::string log;  // --log FILE
};

// The image's data outside the connected target's flash, refused before anything is sent
// unless the user said to go on: kExitOk or kExitFailed (the ranges told).
int CheckAgainstFlash(BoxCommand& box, bool allowed, std::string& failure) {
    const Box& b = box.TheBox();
    const std::vector<AddressRange> outside = PagesOutsideFlash(b.settings, b.image);
    if (outside.empty()) return kExitOk;
    failure = OutsideFlashText(outside);
    std::fprintf(stderr, "%s\n", failure.c_str());
    // The ranges are printed even when allowed, as a warning. The failure text then stays filled,
    // but the caller uses it only with a failing status.
    if (allowed) return kExitOk;
    std::fprintf(stderr, "Nothing was written; --allow-outside-flash writes it anyway.\n");
    return kExitFailed;
}

// The command's run on the box that `box` finds (its own device with --every-box): find it,
// connect or describe the session, read the file, run the job, disconnect. Says what
// happened through the box command and gives the run's record and --json object.
BoxResult RunOnBox(const FileOperation& operation, const FileCommandOptions& options,
                   BoxCommand& box) {
    BoxResult out;
    BoxRun& run = out.run;
    run.command = operation.command;
    run.file = FileNameOf(options.file);
    // The firmware command never registers or prepares target options, so its choices hold only
    // defaults and must not reach the record as a group.
    const bool withTarget = operation.need != SessionNeed::BoxForFirmware;
    if (withTarget) {
        if (const GroupInfo* g = FindGroup(options.target.choices.group)) run.group = g->cliName;
    }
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
    // A copy, because the flash check may replace it with its own text. The image below is a
    // reference into the box, so it must not outlive it.
    std::string failure = box.Failure();
    const ProgramImage& image = box.TheBox().image;
    if (status == kExitOk) {
        // Hashes only the first PageCount pages, not the whole buffer: with a count of 3, that is
        // 3 * kImagePageSize bytes from its start.
        run.pagesSha256 =
            Sha256Hex({image.ImageBuffer.data(), std::size_t{image.PageCount} * kImagePageSize});
        if (!operation.firmwareFile) {
            // Tells parameters that are really 0 from a firmware file, which has none.
            run.hasParameters = true;
            run.pl = image.PL;
            run.snAddr = image.SNAddr;
            run.snDate = image.SNDate;
            run.snStar = image.SNStar;
            run.snMax = image.SNMax;
        }
    }
    Outcome outcome = box.FailureOutcome();
    if (status == kExitOk && operation.toTargetFlash) {
        status = CheckAgainstFlash(box, options.allowOutsideFlash, failure);
        // The box itself has not failed here, so its own outcome would not name this refusal.
        if (status != kExitOk) outcome = Outcome::AddressOutOfRange;
    }
    if (status != kExitOk) return EndBeforeTheJob(box, out, status, outcome, failure);
    const std::unique_ptr<Job> job = operation.make(box.TheBox());
    const JobReport report = box.Run(*job, options.common.json);
    // Close runs before the exit status is worked out, however the job ended, so its result counts
    // too.
    status = JobExitStatus(report, box.Close());
    // After a firmware update the box restarts: the command ends once it answers again.
    std::string found;
    if (operation.need == SessionNeed::BoxForFirmware && status == kExitOk) {
        // Replaces the success: a finished update whose box does not answer again ends with this
        // status.
        status = box.FindAfterRestart(found);
    }
    EndAfterTheJob(box, out, report, status);
    if (!found.empty()) out.json["box"] = found;
    out.json["pages"] = image.LoadedPageCount;
    out.run.boxAfter = found;
    return out;
}

int RunFileCommand(const FileOperation& operation, FileCommandOptions& options) {
    CheckCommonOptions(options.common);
    if (options.file.empty()) throw UsageError(std::string("name the ") + operation.fileWhat);
    // An early check that spares the user a search for boxes; reading the file can still fail
    // later.
    if (::access(options.file.c_str(), R_OK) != 0) {
        throw UsageError("cannot read '" + options.file + "'");
    }
    const bool withTarget = operation.need != SessionNeed::BoxForFirmware;
    if (withTarget) PrepareTargetOptions(options.target, options.common);
    // A log that cannot take the line is refused before anything is sent.
    ProductionLog log;
    std::string error;
    if (!options.log.empty() && !log.Open(options.log, error)) throw UsageError(error);

    // Must live until the runs below return, since its destructor gives the signals back their
    // earlier handlers.
    StopSignal stop;
    const bool firmware = operation.need == SessionNeed::BoxForFirmware;
    if (options.everyBox) {
        // The callback runs on several threads at once. RunOnBox therefore only reads the shared
        // operation and options, and keeps its results in a local BoxResult.
        return RunOnEveryBox(options.common, operation.command, firmware, log,
                             [&](BoxCommand& box) { return RunOnBox(operation, options, box); });
    }
    const BoxResult result =
        RunOnOneBox(options.common, operation.command, log,
                    [&](BoxCommand& box) { return RunOnBox(operation, options, box); });
    if (options.common.json) PrintJson(result.json);
    return result.run.status;
}

}  // namespace

std::function<int()> DefineFileCommand(CLI::App& app, const CommandEnvironment& env,
                                       const FileOperation& operation) {
    // Shared because the parser writes into these fields after this function has returned; the
    // returned function keeps them alive. The operation is held by reference, so it must outlive
    // that function.
    auto options = std::make_shared<FileCommandOptions>();
    // The empty group hides FILE from the option list in the help. It is not marked required;
    // RunFileCommand reports when it is missing.
    app.add_option("FILE", options->file)->group("");
    AddCommonOptions(app, options->common, env, /*withJson=*/true);
    if (operation.need != SessionNeed::BoxForFirmware) AddTargetOptions(app, options->target);
    if (operation.toTargetFlash) {
        app.add_flag("--allow-outside-flash", options->allowOutsideFlash,
                     "write even when the file has data outside the\n"
                     "target's flash (refused otherwise, with its ranges)");
    }
    AddEveryBoxOptions(app, options->everyBox, options->log);
    app.footer(kStopHelp);
    return [&operation, options] { return RunFileCommand(operation, *options); };
}

}  // namespace pellox::cli
