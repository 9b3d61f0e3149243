// The pellox command line: one file per command, each registering itself here. main.cpp
// parses the command line with CLI11 (one subcommand a command) and runs the command named.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/start_options.h"

namespace CLI {
class App;
}

namespace pellox::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The groups of options in every command's help.
inline constexpr const char* kConnectionGroup = "Connection";
inline constexpr const char* kSimulatorGroup = "The simulated box (set up with --simulate)";

// Options every command that talks to the box accepts: the ports and the simulated box
// (shared with the window), and --json.
struct CommonOptions : PortOptions {
    bool json = false;
    std::vector<std::string> simSettings;  // the settings of the simulated box given
};

// Adds --port, --simulate, the settings of the simulated box and, when `withJson`, --json.
void AddCommonOptions(CLI::App& app, CommonOptions& options, bool withJson);
// After parsing; throws UsageError for a setting of the simulated box without --simulate.
void CheckCommonOptions(const CommonOptions& options);

// Bad usage found once the options are parsed: main prints "pellox COMMAND: what()" on
// standard error and ends with kExitUsage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Command {
    const char* name;
    const char* synopsis;  // what follows "usage: pellox NAME" in the help
    const char* summary;   // its line in the list of commands
    // Describes the command and adds its options to `app`; returns what runs the command
    // once they are parsed.
    std::function<int()> (*define)(CLI::App& app);
};

// Registers a command at start-up; see the bottom of each cmd_*.cpp.
struct Registrar {
    explicit Registrar(const Command& command);
};
const std::vector<Command>& Commands();

}  // namespace pellox::cli
