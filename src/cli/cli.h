// The pellox command line: one file per command, each registering itself here. main.cpp
// parses the command line with CLI11 (one subcommand a command) and runs the command named.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/start_options.h"

namespace CLI {
class App;
}

namespace pellox::cli {

// How a user of the command line updates a box that asks for new firmware.
inline constexpr const char* kUpgradeHowCli =
    "Update it with: pellox firmware FILE.bin (the Pellox's firmware file).";

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The groups of options in every command's help.
inline constexpr const char* kConnectionGroup = "Connection";
inline constexpr const char* kSimulatorGroup = "The simulated box (set up with --simulate)";

class RunRecord;

// What a caller that runs the command line inside its own process gives the commands: a
// test that runs a whole command against a simulated box it holds and looks at afterwards.
struct CommandEnvironment {
    std::shared_ptr<InProcessSimulator> simulatedBox;  // --simulate uses this box
    RunRecord* record = nullptr;  // what the run keeps for its traces (set by RunCommandLine)
};

// Options every command that talks to the box accepts: the ports and the simulated box
// (shared with the window), and --json.
struct CommonOptions : PortOptions {
    bool json = false;
    std::vector<std::string> simSettings;  // the settings of the simulated box given
    RunRecord* record = nullptr;           // the run's (cli/run_record.h)
};

// Adds --port, --simulate, the settings of the simulated box, --trace unless the command
// never talks to the box (`withTrace` false) and, when `withJson`, --json; `env`'s simulated
// box becomes the one --simulate uses.
void AddCommonOptions(CLI::App& app, CommonOptions& options, const CommandEnvironment& env,
                      bool withJson, bool withTrace = true);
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
    std::function<int()> (*define)(CLI::App& app, const CommandEnvironment& env);
};

// Registers a command at start-up; see the bottom of each cmd_*.cpp.
struct Registrar {
    explicit Registrar(const Command& command);
};
const std::vector<Command>& Commands();

// The command line `argv` run as the program pellox runs it: parses it, runs the command
// named, and returns the exit status. Messages go to standard error, results to standard
// output.
int RunCommandLine(int argc, char** argv, const CommandEnvironment& env = {});

}  // namespace pellox::cli
