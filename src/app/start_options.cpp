#include "app/start_options.h"

#include "link/port_list.h"
#include "sim/pty_simulator.h"

namespace pellox {

bool ParsePortOption(int argc, char** argv, int& i, PortOptions& options, std::string& error,
                     bool* simSetting) {
    if (simSetting) *simSetting = false;
    const std::string arg = argv[i];
    if (arg == "--port") {
        if (i + 1 >= argc) {
            error = "--port needs a device";
            return false;
        }
        options.ports.push_back(argv[++i]);
        return true;
    }
    if (arg == "--simulate") {
        options.simulate = true;
        return true;
    }
    if (sim::ParseSimOption(argc, argv, i, options.sim, error)) {
        if (simSetting) *simSetting = true;
        return true;
    }
    return false;
}

std::string SimulateMissing(const std::string& option) {
    return option + " sets up the simulated box: use it with --simulate";
}

std::string PortOptionsHelp() {
    return "  --port DEVICE        try this serial device first (may be given more than once)\n"
           "  --simulate           start a simulated box inside the program and try it first;\n"
           "                       these options then set it up:\n" +
           sim::SimOptionsHelp();
}

std::optional<std::vector<std::string>> PortsToTry(const PortOptions& options,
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
