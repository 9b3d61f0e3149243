// pellox erase: connect the target, erase the chosen blocks on the same operation monitor
// as the window's Erase button, and disconnect.
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/target_options.h"
#include "cli/target_session.h"
#include "cli/terminal_operation.h"
#include "operations/block_selection.h"
#include "operations/erase.h"
#include "operations/operation_runner.h"

namespace pellox::cli {
namespace {

// The block numbers of "3,7,10-12" (decimal, as `pellox info` lists the rows from 0), in
// ascending order without repeats; nullopt when the list is not of that form.
std::optional<std::set<unsigned long>> ParseBlockList(const std::string& text) {
    std::set<unsigned long> blocks;
    auto number = [](const std::string& s, unsigned long& value) {
        if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
        errno = 0;
        value = std::strtoul(s.c_str(), nullptr, 10);
        return errno == 0 && value < kMaxBlocks;
    };
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        std::string item =
            text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        std::size_t dash = item.find('-');
        unsigned long first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!number(item, first)) return std::nullopt;
            last = first;
        } else if (!number(item.substr(0, dash), first) || !number(item.substr(dash + 1), last) ||
                   last < first) {
            return std::nullopt;
        }
        for (unsigned long b = first; b <= last; ++b) blocks.insert(b);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (blocks.empty()) return std::nullopt;
    return blocks;
}

// The block dialog answered from the command line: the listed rows, or all of them.
class ListedBlocks final : public BlockSelector {
public:
    ListedBlocks(const std::set<unsigned long>& rows, bool all, MessageSink& messages)
        : rows_(rows), all_(all), messages_(messages) {}
    bool Run(BlockSelection& selection) override {
        if (all_) selection.SetAll(true);
        for (unsigned long row : rows_) selection.SetChecked(row, true);
        return selection.Accept(messages_);
    }

private:
    const std::set<unsigned long>& rows_;
    bool all_;
    MessageSink& messages_;
};

void Usage() {
    std::cout << "usage: pellox erase (--blocks LIST | --all) [options]\n"
                 "Connects the target as the window's Connect button does, erases the chosen\n"
                 "blocks as the window's Erase button does, and disconnects. LIST holds block\n"
                 "numbers as `pellox info` lists the blocks from 0 (EB and DB rows alike), such\n"
                 "as 3,7 or 0-15. A progress bar is drawn on a terminal. Exit status 0 when the\n"
                 "erase completed, 1 when finding the box, connecting, erasing or disconnecting\n"
                 "failed (the message is on standard error), 2 for bad usage.\n\n"
                 "  --blocks LIST        the blocks to erase\n"
                 "  --all                every block of the target\n"
              << TargetOptionsHelp() << "\nConnection:\n"
              << CommonOptionsHelp(true);
}

int RunErase(int argc, char** argv) {
    CommonOptions common;
    TargetOptions target;
    std::optional<std::string> list;
    bool all = false;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        const std::string arg = argv[i];
        if (arg == "--blocks") {
            if (i + 1 >= argc) {
                std::cerr << "pellox erase: --blocks needs a list of blocks\n";
                return kExitUsage;
            }
            list = argv[++i];
            continue;
        }
        if (arg == "--all") {
            all = true;
            continue;
        }
        if (ParseCommonOption(argc, argv, i, common, error)) continue;
        if (error.empty() && ParseTargetOption(argc, argv, i, target, error)) continue;
        if (error.empty()) error = "unknown option '" + arg + "'";
        std::cerr << "pellox erase: " << error << "\n";
        return kExitUsage;
    }
    if (common.help) {
        Usage();
        return kExitOk;
    }
    if (all == list.has_value()) {
        std::cerr << "pellox erase: give either --blocks LIST or --all\n";
        return kExitUsage;
    }
    std::set<unsigned long> rows;
    if (list) {
        auto parsed = ParseBlockList(*list);
        if (!parsed) {
            std::cerr << "pellox erase: '" << *list
                      << "' is not a list of block numbers such as 3,7 or 0-15\n";
            return kExitUsage;
        }
        rows = *parsed;
    }
    std::string error;
    if (!PrepareTargetOptions(target, common, error)) {
        if (!error.empty()) std::cerr << "pellox erase: " << error << "\n";
        return kExitUsage;
    }

    TargetSession session(common, target);
    int status = OpenForOperation(session, common.json);
    if (status != kExitOk) return status;
    Application& app = session.App();
    if (!rows.empty() && *rows.rbegin() >= app.settings.BlockCount) {
        std::cerr << "pellox erase: the target has " << app.settings.BlockCount << " blocks (0 to "
                  << static_cast<int>(app.settings.BlockCount) - 1 << "); there is no block "
                  << *rows.rbegin() << "\n";
        session.Close();
        return kExitUsage;
    }

    // Blocks that the target's erase frames cannot name are refused before anything is
    // erased, for --all as for a list.
    const std::size_t nameable = NameableBlockCount(app.settings);
    const std::size_t last =
        all ? app.settings.BlockCount : (rows.empty() ? 0 : *rows.rbegin() + 1);
    if (last > nameable) {
        const std::size_t first = all ? nameable : *rows.lower_bound(nameable);
        std::cerr << "pellox erase: "
                  << UnnamableBlockText(BuildBlockRows(app.settings).at(first).name) << "\n";
        session.Close();
        return kExitFailed;
    }

    TickLoop loop;
    OperationMonitor monitor(app, loop);
    EraseOperation erase(app);
    monitor.Attach(op::kErase, erase);
    ListedBlocks selector(rows, all, session.Messages());
    TerminalOperationResult result = RunOnTerminal(
        session, monitor, loop, "Erase", op::kErase, common.json,
        [&] { StartErase(app, monitor, selector); },
        [&] { return static_cast<unsigned>(app.operation.eraseStepIndex); },
        [&] { return static_cast<unsigned>(app.operation.eraseRemaining); });
    const bool ok = result.ok;
    const std::string& message = result.message;
    const unsigned total = app.operation.eraseStepTotal;
    status = session.Close();
    if (common.json) {
        std::cout << "{\"ok\":" << (ok ? "true" : "false") << ",\"message\":" << JsonString(message)
                  << ",\"blocks\":[";
        for (unsigned i = 0; i < total; ++i)
            std::cout << (i ? "," : "") << app.operation.eraseList[i];
        std::cout << "]}\n";
    }
    return ok ? status : kExitFailed;
}

const Registrar registrar({"erase", "connect the target, erase blocks, disconnect", RunErase});

}  // namespace
}  // namespace pellox::cli
