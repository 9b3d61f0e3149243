// The command line of newpellox. Without options the program behaves as it always has:
// it looks for the box among the serial ports of the machine.
#pragma once

#include <string>

#include "app/start_options.h"

namespace pellox {

// The ports and the simulated box (shared with pellox), and the window's own options.
struct StartOptions : PortOptions {
    bool help = false;
    bool helpSim = false;  // --help-sim: the simulated box's settings
};

// Parses argv[1..] (what the application object left of it). False with `error` set on a
// bad command line.
bool ParseStartOptions(int argc, char** argv, StartOptions& options, std::string& error);
// What newpellox is and its own options (--help).
std::string StartUsage();
// The simulated box's settings (--help-sim).
std::string StartSimUsage();

}  // namespace pellox
