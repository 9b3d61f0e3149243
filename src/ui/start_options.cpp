#include "ui/start_options.h"

#include "link/port_list.h"
#include "sim/pty_simulator.h"

namespace pellox {

bool ParseStartOptions(int argc, char** argv, StartOptions& options, std::string& error) {
    std::vector<std::string> simOnly;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--simulate") {
            options.simulate = true;
        } else if (arg == "--port" || arg == "--screenshots") {
            if (i + 1 >= argc) {
                error = arg + (arg == "--port" ? " needs a device" : " needs a folder");
                return false;
            }
            (arg == "--port" ? options.ports.emplace_back() : options.screenshotDir) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (sim::ParseSimOption(argc, argv, i, options.sim, error)) {
            simOnly.push_back(arg);
        } else {
            if (error.empty()) error = "unknown option '" + arg + "'";
            return false;
        }
    }
    if (!simOnly.empty() && !options.simulate) {
        error = simOnly.front() + " sets up the simulated box: use it with --simulate";
        return false;
    }
    return true;
}

std::string StartUsage() {
    return "usage: newpellox [--simulate [SIMULATOR OPTIONS]] [--port DEVICE]...\n"
           "\n"
           "  --port DEVICE        try this serial device first (may be given more than once)\n"
           "  --simulate           start a simulated box inside the program and try it first;\n"
           "                       these options then set it up:\n" +
           sim::SimOptionsHelp() +
           "  --screenshots DIR    draw the main window and the wizard into PNG files in DIR\n"
           "                       (against simulated boxes) and end\n"
           "  --help               this text\n";
}

std::optional<std::vector<std::string>> StartPorts(const StartOptions& options,
                                                   std::unique_ptr<sim::PtySimulator>& simulator,
                                                   std::string& error) {
    std::vector<std::string> first;
    if (options.simulate) {
        simulator = sim::StartSimulator(options.sim, error);
        if (!simulator) return std::nullopt;
        first.push_back(simulator->DevicePath());
    }
    first.insert(first.end(), options.ports.begin(), options.ports.end());
    return PortsAfter(first);
}

}  // namespace pellox
