// pellox ports: the serial ports in the order discovery tries them.
#include <iostream>
#include <memory>

#include "cli/cli.h"
#include "link/port_access.h"
#include "sim/pty_simulator.h"

namespace pellox::cli {
namespace {

int RunPorts(int argc, char** argv) {
    CommonOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        if (!ParseCommonOption(argc, argv, i, options, error)) {
            std::cerr << "pellox ports: "
                      << (error.empty() ? "unknown option '" + std::string(argv[i]) + "'" : error)
                      << "\n";
            return kExitUsage;
        }
    }
    if (options.help) {
        std::cout << "usage: pellox ports [options]\n"
                     "Lists the serial ports in the order in which 'pellox probe' tries them.\n\n"
                  << CommonOptionsHelp(true);
        return kExitOk;
    }
    std::unique_ptr<sim::PtySimulator> simulator;
    std::string error;
    auto ports = PortsToTry(options, simulator, error);
    if (!error.empty()) {
        std::cerr << "pellox ports: " << error << "\n";
        return kExitFailed;
    }
    // Ports this user may not open are named on standard error with the cure; the list
    // itself stays as discovery tries it.
    if (ports) {
        for (const auto& p : *ports) {
            if (auto problem = AccessProblem(p)) std::cerr << RefusalText({p, *problem}) << "\n";
        }
    }
    if (options.json) {
        std::cout << "{\"ports\":";
        if (!ports) {
            std::cout << "null";
        } else {
            std::cout << "[";
            for (std::size_t i = 0; i < ports->size(); ++i)
                std::cout << (i ? "," : "") << JsonString((*ports)[i]);
            std::cout << "]";
        }
        std::cout << "}\n";
        return kExitOk;
    }
    if (!ports) {
        std::cerr << "This system lists no serial ports.\n";
        return kExitFailed;
    }
    for (const auto& p : *ports) std::cout << p << "\n";
    return kExitOk;
}

const Registrar registrar({"ports", "list the serial ports in discovery order", RunPorts});

}  // namespace
}  // namespace pellox::cli
