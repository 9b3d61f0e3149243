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
#include "cli/json_output.h"
#include "cli/stop_signal.h"
#include "cli/target_options.h"
#include "operations/block_rows.h"
#include "operations/erase.h"

namespace pellox::cli {
namespace {

struct EraseOptions {
    CommonOptions common;
    TargetOptions target;
    std::optional<std::string> blocks;  // --blocks LIST
    bool all = false;
};

int RunErase(EraseOptions& options) {
    CommonOptions& common = options.common;
    CheckCommonOptions(common);
    if (options.all == options.blocks.has_value()) {
        throw UsageError("give either --blocks LIST or --all");
    }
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

    StopSignal stop;
    BoxCommand box(common, "erase");
    int status = box.Open(options.target.choices);
    if (status != kExitOk) {
        if (common.json) PrintFailureJson(box.Failure());
        return status;
    }
    Box& app = box.TheBox();
    if (!rows.empty() && *rows.rbegin() >= app.settings.BlockCount) {
        std::cerr << "pellox erase: the target has " << app.settings.BlockCount << " blocks (0 to "
                  << static_cast<int>(app.settings.BlockCount) - 1 << "); there is no block "
                  << *rows.rbegin() << "\n";
        box.Close();
        return kExitUsage;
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
    if (const std::optional<Message> refusal = EraseBlocksRefusal(app.settings, blocks)) {
        std::cerr << "pellox erase: " << refusal->text << "\n";
        box.Close();
        return kExitFailed;
    }
    EraseJob erase(app, std::move(blocks));
    const JobReport report = box.Run(erase, common.json);
    status = JobExitStatus(report, box.Close());
    if (common.json) {
        Json out = JobJson(report, status, box);
        out["blocks"] = erase.Blocks();
        PrintJson(out);
    }
    return status;
}

std::function<int()> DefineErase(CLI::App& app, const CommandEnvironment& env) {
    app.description(
        "Connects the target as the window's Connect button does, erases the chosen\n"
        "blocks as the window's Erase button does, and disconnects. LIST holds block\n"
        "numbers as `pellox info` lists the blocks from 0 (EB and DB rows alike), such\n"
        "as 3,7 or 0-15. A progress bar is drawn on a terminal. Exit status 0 when the\n"
        "erase completed, 1 when finding the box, connecting, erasing or disconnecting\n"
        "failed (the message is on standard error), 2 for bad usage.");
    auto options = std::make_shared<EraseOptions>();
    app.add_option_function<std::string>(
           "-b,--blocks", [options](const std::string& list) { options->blocks = list; },
           "the blocks to erase")
        ->type_name("LIST");
    app.add_flag("-a,--all", options->all, "every block of the target");
    AddCommonOptions(app, options->common, env, /*withJson=*/true);
    AddTargetOptions(app, options->target);
    app.footer(kStopHelp);
    return [options] { return RunErase(*options); };
}

const Registrar registrar({"erase", "(--blocks LIST | --all) [options]",
                           "connect the target, erase blocks, disconnect", DefineErase});

}  // namespace
}  // namespace pellox::cli
