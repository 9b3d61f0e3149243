/*
 * Turns the command line into StartOptions and builds the help texts. Each argument is offered to
 * the shared port options first and then compared with the window's own; the first bad one ends
 * the parse.
 */
#include "ui/start_options.h"

#include <vector>

namespace pellox {

// `error` must be empty on entry: after ParsePortOption returns false, a non-empty text means a
// bad option, an empty one that the argument is not a port option.
bool ParseStartOptions(int argc, char** argv, StartOptions& options, std::string& error) {
    std::vector<std::string> simOnly;
    options.traceCommand = CommandLineForTrace("newpellox", argc, argv, {});
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool simSetting = false;
        if (ParsePortOption(argc, argv, i, options, error, &simSetting)) {
            if (simSetting) simOnly.push_back(arg);
        } else if (!error.empty()) {
            return false;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--help-sim") {
            options.helpSim = true;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // Checked after the loop, so a simulator setting may stand before --simulate. Without it, the
    // error names the first such setting given.
    if (!simOnly.empty() && !options.simulate) {
        error = SimulateMissing(simOnly.front());
        return false;
    }
    return true;
}

std::string StartUsage() {
    return "newpellox: the window of NewPellox, the desktop front-end of the Pellox USB\n"
           "flash-programmer box for RL78, RX and RA microcontrollers. It finds the box on\n"
           "the serial ports, connects a target, erases and writes it, loads image files\n"
           "into the box's store and updates the box's firmware.\n"
           "\n"
           "usage: newpellox [--port DEVICE]... [--simulate [SETTINGS]] [--trace FILE]\n"
           "\n"
           "Options:\n" +
           PortOptionsHelp("newpellox --help-sim") +
           "  --version            the version\n"
           "  --help               this text\n"
           "  --help-sim           the simulated box's settings\n";
}

std::string StartSimUsage() {
    return "usage: newpellox --simulate [SETTINGS]\n\n" + SimulatedBoxHelp();
}

}  // namespace pellox
