// The pellox command line: one file per command, each registering itself here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/start_options.h"
#include "core/messages.h"

namespace pellox::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Options every command that talks to the box accepts: the ports and the simulated box
// (shared with the window), and --json and --help.
struct CommonOptions : PortOptions {
    bool json = false;
    bool help = false;
};

// Takes argv[i] if it is a common option (advancing i past its value). Returns false
// with an empty error when argv[i] is not one.
bool ParseCommonOption(int argc, char** argv, int& i, CommonOptions& options, std::string& error);
std::string CommonOptionsHelp(bool withJson);

// Messages on a terminal: INFO on standard output, ERROR and WARNING on standard error.
// Questions are answered Yes (a script has nobody to ask); the question is printed.
class ConsoleMessages final : public MessageSink {
public:
    explicit ConsoleMessages(bool quiet = false) : quiet_(quiet) {}
    Answer Show(const Message& message) override;
    std::vector<Message> shown;

private:
    bool quiet_;
};

// Escapes a string for a JSON text.
std::string JsonString(const std::string& text);

struct Command {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);  // argv[0] is the command name
};

// Registers a command at start-up; see the bottom of each cmd_*.cpp.
struct Registrar {
    explicit Registrar(const Command& command);
};
const std::vector<Command>& Commands();

}  // namespace pellox::cli
