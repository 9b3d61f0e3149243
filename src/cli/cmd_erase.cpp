// pellox erase: connect the target, erase the chosen blocks on the same operation monitor
// as the window's Erase button, and disconnect.
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/block_list.h"
#include "cli/box_command.h"
#include "cli/cli.h"
#include "cli/every_box.h"
#include "cli/json_output.h"
#include "cli/production_log.h"
#include "cli/stop_signal.h"
#include "cli/target_options.h"
#include "core/target_groups.h"
#include "link/port_list.h"
#include "operations/block_rows.h"
#include "operations/erase.h"

namespace pellox::cli {
namespace {

// Erases chosen blocks of the connected target from the command line. DefineErase fills one shared
// EraseOptions while the command line is parsed; RunErase then refuses bad usage and passes a
// callback to RunOnOneBox or RunOnEveryBox. The callback, EraseOnBox, opens the box, checks the
// blocks, runs the erase job and closes the box again. It can check block numbers only after Open,
// because the block count belongs to the connected target. Each box's ending is kept in a
// BoxResult, both as a run record and as the JSON object.
struct EraseOptions {
    CommonOptions common;
    TargetOptions target;
    // Unset means the option was not given, which differs from an empty LIST; RunErase relies on
    // that to compare it with `all`.
    std::optional<std::string> blocks;  // --blocks LIST
    bool all = false;
    bool everyBox = false;
    std::string log;  // --log FILE
};

// The erase on the box that `box` finds: connect, check the blocks, erase, disconnect.
BoxResult EraseOnBox(const EraseOptions& options, const std::set<unsigned long>& rows,
                     BoxCommand& box) {
    BoxResult out;
    BoxRun& run = out.run;
    run.command = "erase";
    run.unit = "blocks";
    if (const GroupInfo* g = FindGroup(options.target.choices.group)) run.group = g->cliName;
    const auto failed = [&](int status, Outcome outcome, const std::string& message) {
        return EndBeforeTheJob(box, out, status, outcome, message);
    };
    const int opened = box.Open(options.target.choices);
    if (opened != kExitOk) return failed(opened, box.FailureOutcome(), box.Failure());
    Box& app = box.TheBox();
    if (!rows.empty() && *rows.rbegin() >= app.settings.BlockCount) {
        const std::string text = "the target has " + std::to_string(app.settings.BlockCount) +
                                 " blocks (0 to " +
                                 std::to_string(static_cast<int>(app.settings.BlockCount) - 1) +
                                 "); there is no block " + std::to_string(*rows.rbegin());
        box.Say("pellox erase: " + text);
        return failed(kExitUsage, Outcome::EraseError, text);
    }

    // The blocks go to the Erase job as they are; what the target cannot erase (a block its
    // erase frames cannot name, for --all as for a list) is refused by the block dialog's own
    // rule before anything is erased.
    std::vector<uint16_t> blocks;
    if (options.all) {
        for (uint16_t b = 0; b < app.settings.BlockCount; ++b) blocks.push_back(b);
    } else {
        blocks.assign(rows.begin(), rows.end());
    }
    run.blocks = blocks;
    if (const std::optional<Message> refusal = EraseBlocksRefusal(app.settings, blocks)) {
        box.Say("pellox erase: " + refusal->text);
        return failed(kExitFailed, Outcome::BlockNotNameable, refusal->text);
    }
    EraseJob erase(app, std::move(blocks));
    const JobReport report = box.Run(erase, options.common.json);
    EndAfterTheJob(box, out, report, JobExitStatus(report, box.Close()));
    out.json["blocks"] = erase.Blocks();
    return out;
}

int RunErase(EraseOptions& options) {
    CommonOptions& common = options.common;
    CheckCommonOptions(common);
    // Equal means both were given or neither was; exactly one of them passes.
    if (options.all == options.blocks.has_value()) {
        throw UsageError("give either --blocks LIST or --all");
    }
    // A set puts the numbers in rising order and drops repeats: 7,3,3 becomes 3 and 7.
    std::set<unsigned long> rows;
    if (options.blocks) {
        auto parsed = ParseBlockList(*options.blocks);
        if (!parsed) {
            throw UsageError("'" + *options.blocks +
                             "' is not a list of block numbers such as 3,7 or 0-15");
        }
        rows = *parsed;
    }
    PrepareTargetOptions(options.target, common);
    // A log that cannot take the line is refused before anything is sent.
    ProductionLog log;
    std::string error;
    if (!options.log.empty() && !log.Open(options.log, error)) throw UsageError(error);

    StopSignal stop;
    if (options.everyBox) {
        return RunOnEveryBox(common, "erase", false, log,
                             [&](BoxCommand& box) { return EraseOnBox(options, rows, box); });
    }
    const BoxResult result = RunOnOneBox(
        common, "erase", log, [&](BoxCommand& box) { return EraseOnBox(options, rows, box); });
    // Before anything was erased, a failure prints the short object (as it always did).
    if (common.json && (result.run.status != kExitUsage)) PrintJson(result.json);
    return result.run.status;
}

std::function<int()> DefineErase(CLI::App& app, const CommandEnvironment& env) {
    app.description(
        "Connects the target as the window's Connect button does, erases the chosen\n"
        "blocks as the window's Erase button does, and disconnects. LIST holds block\n"
        "numbers as `pellox info` lists the blocks from 0 (EB and DB rows alike), such\n"
        "as 3,7 or 0-15. A progress bar is drawn on a terminal. Exit status 0 when the\n"
        "erase completed, 1 when finding the box, connecting, erasing or disconnecting\n"
        "failed (the message is on standard error), 2 for bad usage.");
    // Shared ownership, because the parser's callbacks and the returned function use the options
    // after this function has returned.
    auto options = std::make_shared<EraseOptions>();
    app.add_option_function<std::string>(
           "-b,--blocks", [options](const std::string& list) { options->blocks = list; },
           "the blocks to erase")
        ->type_name("LIST");
    app.add_flag("-a,--all", options->all, "every block of the target");
    AddCommonOptions(app, options->common, env, /*withJson=*/true);
    AddTargetOptions(app, options->target);
    AddEveryBoxOptions(app, options->everyBox, options->log);
    app.footer(kStopHelp);
    return [options] { return RunErase(*options); };
}

const Registrar registrar({"erase", "(--blocks LIST | --all) [options]",
                           "connect the target, erase blocks, disconnect", DefineErase});

}  // namespace
}  // namespace pellox::cli
