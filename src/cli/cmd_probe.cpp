// pellox probe: find the box as the window does at start and tell the outcome.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "app/application.h"
#include "cli/cli.h"
#include "cli/json_output.h"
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

int RunProbe(const CommonOptions& options) {
    CheckCommonOptions(options);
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
        PrintJson({{"outcome", OutcomeName(outcome)},
                   {"message", DiscoveryMessage(outcome)},
                   {"port", app.port.IsOpen() ? Json(app.port.Device()) : Json(nullptr)},
                   {"firmwareReady", app.programmer.firmwareReady},
                   {"capacityKb", app.programmer.programmerCapacity}});
    } else if (app.port.IsOpen()) {
        std::cout << "Port: " << app.port.Device() << "\n";
        if (outcome == DiscoveryOutcome::Ready)
            std::cout << "Image capacity: " << app.programmer.programmerCapacity << " KB\n";
    }
    return outcome == DiscoveryOutcome::Ready ? kExitOk : kExitFailed;
}

std::function<int()> DefineProbe(CLI::App& app) {
    app.description(
        "Looks for the box on the serial ports, checks its signature and firmware\n"
        "and reads its image capacity. Exit status 0 only for \"Pellox is OK!\".");
    auto options = std::make_shared<CommonOptions>();
    AddCommonOptions(app, *options, /*withJson=*/true);
    return [options] { return RunProbe(*options); };
}

const Registrar registrar({"probe", "[options]", "find the box and check it", DefineProbe});

}  // namespace
}  // namespace pellox::cli
