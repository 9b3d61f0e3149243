// pellox probe: find the box as the window does at start and tell the outcome.
#include <iostream>
#include <memory>

#include "app/application.h"
#include "cli/cli.h"
#include "link/port_access.h"

namespace pellox::cli {
namespace {

const char* OutcomeName(DiscoveryOutcome o) {
    switch (o) {
        case DiscoveryOutcome::NoPortList:
            return "no-port-list";
        case DiscoveryOutcome::NoBox:
            return "no-box";
        case DiscoveryOutcome::WrongSignature:
            return "wrong-signature";
        case DiscoveryOutcome::FirmwareNotReady:
            return "firmware-not-ready";
        case DiscoveryOutcome::CapacityFailed:
            return "capacity-failed";
        case DiscoveryOutcome::Ready:
            return "ready";
    }
    return "";
}

int RunProbe(int argc, char** argv) {
    CommonOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        if (!ParseCommonOption(argc, argv, i, options, error)) {
            std::cerr << "pellox probe: "
                      << (error.empty() ? "unknown option '" + std::string(argv[i]) + "'" : error)
                      << "\n";
            return kExitUsage;
        }
    }
    if (options.help) {
        std::cout << "usage: pellox probe [options]\n"
                     "Looks for the box on the serial ports, checks its signature and firmware\n"
                     "and reads its image capacity. Exit status 0 only for \"Pellox is OK!\".\n\n"
                  << CommonOptionsHelp(true);
        return kExitOk;
    }
    SimulatedBox simulator;
    std::string error;
    auto ports = PortsToTry(options, simulator, error);
    if (!error.empty()) {
        std::cerr << "pellox probe: " << error << "\n";
        return kExitFailed;
    }
    ConsoleMessages messages(options.json);
    Application app(messages);
    DiscoveryOutcome outcome = app.Discover(
        ports, [](const RefusedPort& refused) { std::cerr << RefusalText(refused) << "\n"; });
    if (options.json) {
        std::cout << "{\"outcome\":" << JsonString(OutcomeName(outcome))
                  << ",\"message\":" << JsonString(DiscoveryMessage(outcome))
                  << ",\"port\":" << (app.port.IsOpen() ? JsonString(app.port.Device()) : "null")
                  << ",\"firmwareReady\":" << app.programmer.firmwareReady
                  << ",\"capacityKb\":" << app.programmer.programmerCapacity << "}\n";
    } else if (app.port.IsOpen()) {
        std::cout << "Port: " << app.port.Device() << "\n";
        if (outcome == DiscoveryOutcome::Ready)
            std::cout << "Image capacity: " << app.programmer.programmerCapacity << " KB\n";
    }
    return outcome == DiscoveryOutcome::Ready ? kExitOk : kExitFailed;
}

const Registrar registrar({"probe", "find the box and check it", RunProbe});

}  // namespace
}  // namespace pellox::cli
