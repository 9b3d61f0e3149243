// The command line of pellox: CLI11 parses it, one subcommand a command; every command's
// help has the same layout (HelpLayout). main.cpp runs it; tests run it in their own process.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "cli/cli.h"
#include "cli/run_record.h"

namespace pellox::cli {
namespace {

constexpr const char* kOptionsGroup = "Options";

// "usage: pellox NAME SYNOPSIS", the description, then the groups of options, the general
// ones first, one option a line: "  -p, --port DEVICE    what it does".
class HelpLayout final : public CLI::Formatter {
public:
    static constexpr std::size_t kOptionColumn = 23;
    static constexpr std::size_t kCommandColumn = 14;

    HelpLayout() { column_width(kOptionColumn); }

    std::map<const CLI::App*, std::string> synopses;   // of each command
    std::map<const CLI::App*, std::string> summaries;  // of each command

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        std::ostringstream out;
        const auto synopsis = synopses.find(app);
        out << "usage: " << name << " "
            << (synopsis == synopses.end() ? "COMMAND [options]" : synopsis->second) << "\n"
            << app->get_description() << "\n";
        // The general options first, the command's own, then the connection and the
        // simulated box.
        const std::vector<std::string> last{kConnectionGroup, kSimulatorGroup};
        std::vector<std::string> groups{kOptionsGroup};
        for (const std::string& group : app->get_groups()) {
            if (group != kOptionsGroup && std::find(last.begin(), last.end(), group) == last.end())
                groups.push_back(group);
        }
        groups.insert(groups.end(), last.begin(), last.end());
        for (const std::string& group : groups) {
            auto options = app->get_options([&group](const CLI::Option* option) {
                return option->get_group() == group && option->nonpositional();
            });
            if (group.empty() || options.empty()) continue;
            out << "\n" << group << ":\n";
            for (const CLI::Option* option : options) out << make_option(option, false);
        }
        out << make_subcommands(app, mode);
        if (!app->get_footer().empty()) out << "\n" << app->get_footer() << "\n";
        return out.str();
    }

    std::string make_subcommand(const CLI::App* command) const override {
        std::ostringstream out;
        const auto summary = summaries.find(command);
        CLI::detail::format_help(out, command->get_name(),
                                 summary == summaries.end() ? "" : summary->second, kCommandColumn);
        return out.str();
    }

    std::string make_option_name(const CLI::Option* option, bool) const override {
        std::string names;
        for (const std::string& name : option->get_snames()) names += "-" + name + ", ";
        for (const std::string& name : option->get_lnames()) names += "--" + name + ", ";
        return names.substr(0, names.size() - 2);
    }

    std::string make_option_opts(const CLI::Option* option) const override {
        const std::string value = option->get_type_size() != 0 ? option->get_type_name() : "";
        return value.empty() ? value : " " + value;
    }
};

// What went wrong, naming the option or argument.
std::string Explain(const CLI::ParseError& error, const CLI::App* command) {
    if (dynamic_cast<const CLI::ExtrasError*>(&error) && command) {
        const std::vector<std::string> extra = command->remaining();
        const std::string first = extra.empty() ? std::string() : extra.front();
        if (first.rfind("-", 0) == 0 && first.size() > 1) return "unknown option '" + first + "'";
        const bool takesFile =
            !command
                 ->get_options([](const CLI::Option* option) { return option->get_positional(); })
                 .empty();
        return takesFile ? "only one FILE, please: '" + first + "' is one too many"
                         : "unexpected argument '" + first + "'";
    }
    // "--port: 1 required DEVICE missing": the value is missing at the end of the line.
    const std::string text = error.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        const std::size_t colon = text.find(": ");
        const std::size_t required = text.find(" required ");
        const std::string missing = " missing";
        if (colon != std::string::npos && required != std::string::npos && colon < required &&
            text.ends_with(missing)) {
            const std::size_t value = required + std::string(" required ").size();
            return text.substr(0, colon) + " needs a value (" +
                   text.substr(value, text.size() - missing.size() - value) + ")";
        }
    }
    return text;
}

}  // namespace

int RunCommandLine(int argc, char** argv, const CommandEnvironment& given) {
    // The run's trace outlives the command: its last line tells the exit status.
    RunRecord record(CommandLineForTrace("pellox", argc, argv, kSecretOptions));
    CommandEnvironment env = given;
    env.record = &record;
    auto layout = std::make_shared<HelpLayout>();
    CLI::App app(
        "The command line of NewPellox: finds the Pellox box on a serial port, reads image\n"
        "files, and connects, erases, writes and loads targets through the box as the\n"
        "window newpellox does.",
        "pellox");
    app.formatter(layout);
    app.footer(
        "Run 'pellox COMMAND --help' for the options of a command, 'pellox help simulate'\n"
        "for the settings of the simulated box.");
    app.set_help_flag("-h,--help", "this text");
    app.set_version_flag("-V,--version", "pellox " PELLOX_VERSION, "the version");
    app.require_subcommand(0, 1);
    // A value given twice: the last one counts.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    // Only the command named is set up, with its options; the others only where the list of
    // commands is shown (setting up all would cost a whole-process command such as
    // `pellox image` a good part of its time).
    auto isCommand = [](const std::string& word) {
        return std::any_of(Commands().begin(), Commands().end(),
                           [&word](const Command& c) { return word == c.name; });
    };
    const char* const* named = std::find_if(argv + 1, argv + argc, isCommand);
    const bool known = named != argv + argc;
    std::map<const CLI::App*, std::function<int()>> runs;
    for (const Command& command : Commands()) {
        if (known && command.name != std::string(*named)) continue;
        CLI::App* sub = app.add_subcommand(command.name);
        sub->group("Commands");
        sub->footer("");
        layout->synopses[sub] = command.synopsis;
        layout->summaries[sub] = command.summary;
        if (!known) continue;
        runs[sub] = command.define(*sub, env);
        // The help option last, after the command's own.
        sub->set_help_flag();
        sub->set_help_flag("-h,--help", "this text");
    }

    if (argc < 2) {
        std::cerr << app.help();
        return kExitUsage;
    }
    if (std::string(argv[1]) == "help") {
        if (argc > 2 && std::string(argv[2]) == "simulate") {
            std::cout << "usage: pellox COMMAND --simulate [SETTINGS] [options]\n\n"
                      << SimulatedBoxHelp();
        } else {
            std::cout << app.help();
        }
        return kExitOk;
    }
    const CLI::App* command = nullptr;
    auto prefix = [&command] {
        return std::string("pellox") + (command ? " " + command->get_name() : "") + ": ";
    };
    try {
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp&) {
            std::cout << app.help();
            return kExitOk;
        } catch (const CLI::CallForVersion& version) {
            std::cout << version.what() << "\n";
            return kExitOk;
        } catch (const CLI::ParseError& error) {
            const auto parsed = app.get_subcommands();
            command = parsed.empty() ? nullptr : parsed.front();
            if (!command && dynamic_cast<const CLI::ExtrasError*>(&error)) {
                const std::string first = app.remaining().empty() ? "" : app.remaining().front();
                std::cerr << "pellox: unknown " << (first.rfind("-", 0) == 0 ? "option" : "command")
                          << " '" << first << "'\n"
                          << app.help();
                return kExitUsage;
            }
            std::cerr << prefix() << Explain(error, command) << "\n"
                      << "Run '" << (command ? "pellox " + command->get_name() : "pellox")
                      << " --help' for the options.\n";
            return kExitUsage;
        }
        const auto parsed = app.get_subcommands();
        if (parsed.empty()) {
            std::cerr << app.help();
            return kExitUsage;
        }
        command = parsed.front();
        const int status = runs.at(command)();
        record.End(status);
        return status;
    } catch (const UsageError& error) {
        if (*error.what()) std::cerr << prefix() << error.what() << "\n";
        record.End(kExitUsage);
        return kExitUsage;
    }
}

}  // namespace pellox::cli
