// The command line of newpellox. Without options the program behaves as it always has:
// it looks for the box among the serial ports of the machine.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/options.h"

namespace pellox {

namespace sim {
class PtySimulator;
}

struct StartOptions {
    std::vector<std::string> ports;  // --port DEVICE: tried first, in this order
    bool simulate = false;           // --simulate: a simulated box inside the program, first
    sim::SimOptions sim;             // its settings
    std::string screenshotDir;       // --screenshots DIR: draw the windows into DIR and end
    bool help = false;
};

// Parses argv[1..] (what the application object left of it). False with `error` set on a
// bad command line.
bool ParseStartOptions(int argc, char** argv, StartOptions& options, std::string& error);
std::string StartUsage();

// The ports to try, in order: the simulated box (started here and kept alive by
// `simulator`), the --port devices, then the machine's serial ports. nullopt when the
// machine lists no serial ports and nothing comes first.
std::optional<std::vector<std::string>> StartPorts(const StartOptions& options,
                                                   std::unique_ptr<sim::PtySimulator>& simulator,
                                                   std::string& error);

}  // namespace pellox
