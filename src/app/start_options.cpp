#include "app/start_options.h"

#include "app/in_process_simulator.h"
#include "app/simulated_box.h"
#include "app/simulated_port.h"
#include "link/link.h"
#include "link/port_list.h"
#include "link/trace_file.h"
#include "sim/flash_file.h"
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
    if (arg == "--trace") {
        if (i + 1 >= argc) {
            error = "--trace needs a file";
            return false;
        }
        options.trace = argv[++i];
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

bool StartTrace(const PortOptions& options, const std::string& what, TraceFile& trace, Link& link,
                std::string& error) {
    if (options.trace.empty()) return true;
    if (!trace.Open(options.trace, what, error)) return false;
    link.SetTrace(&trace);
    return true;
}

std::string SimulateMissing(const std::string& option) {
    return option + " sets up the simulated box: use it with --simulate";
}

std::string PortOptionsHelp(const std::string& simHelp) {
    constexpr std::size_t kHelpColumn = 23;
    std::string port =
        "  --port DEVICE        try this serial device first (may be given more than once)\n"
        "  --trace FILE         ";
    for (const char* c = kTraceHelp; *c; ++c) {
        port += *c;
        if (*c == '\n') port += std::string(kHelpColumn, ' ');
    }
    port += "\n";
    return port +
           "  --simulate           start a simulated box inside the program and try it first\n"
           "                       (its settings: " +
           simHelp + ")\n";
}

std::string SimulatedBoxHelp() {
    return "The simulated box's settings (with --simulate):\n" + sim::SimOptionsHelp();
}

std::string SimulatedBox::Device() const {
    if (onTerminal) return onTerminal->DevicePath();
    if (inProcess) return SimulatedPort::kDevice;
    return {};
}

bool SimulatedBox::SaveFlash(std::string& error) const {
    if (flashFile.empty()) return true;
    if (!target) {
        error = "--flash-file: this simulated box has no target of its own to write";
        return false;
    }
    return sim::WriteFlashFile(*target, flashFile, error);
}

std::optional<std::vector<std::string>> PortsToTry(const PortOptions& options,
                                                   SimulatedBox& simulator, std::string& error) {
    std::vector<std::string> first;
    if (options.simulate && options.inProcessBox) {
        simulator.inProcess = options.inProcessBox;
        simulator.target = options.inProcessBox->target;
        first.push_back(SimulatedPort::kDevice);
    } else if (options.simulate) {
        auto device = StartSimulatedBox(options.sim, simulator, error);
        if (!device) return std::nullopt;
        first.push_back(*device);
    }
    if (options.simulate) simulator.flashFile = options.sim.flashFile;
    first.insert(first.end(), options.ports.begin(), options.ports.end());
    return PortsAfter(first);
}

std::optional<std::vector<std::string>> PortsToTryAgain(const PortOptions& options,
                                                        const SimulatedBox& simulator) {
    std::vector<std::string> first;
    if (simulator) first.push_back(simulator.Device());
    first.insert(first.end(), options.ports.begin(), options.ports.end());
    return PortsAfter(first);
}

}  // namespace pellox
