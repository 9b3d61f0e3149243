// pellox probe: find the box as the window does at start and tell the outcome.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "app/in_process_simulator.h"
#include "app/session_port.h"
#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/run_record.h"
#include "link/port_access.h"
#include "link/trace_file.h"
#include "session/box_session.h"
#include "session/family_module.h"

namespace pellox::cli {
namespace {

// Runs discovery once and turns its outcome into a message, an exit status and, for JSON, a fixed
// word from OutcomeName. RunProbe first gets the list of ports, then offers the in-process
// simulator's port if there is one, starts the trace and only then lets RunDiscovery talk to the
// box. What discovery found is read back from the session's port and programmer. The simulated
// box's flash is saved last, after the result has been printed.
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
    // Reached only by a value outside the enumerators above. Without a default label, a compiler
    // that checks switches can point out an outcome added later.
    return "";
}

int RunProbe(const CommonOptions& options) {
    CheckCommonOptions(options);
    // Must outlive the session port below, which is handed a pointer to the simulator's own port;
    // the order of declaration ensures that.
    SimulatedBox simulator;
    std::string error;
    auto ports = PortsToTry(options, simulator, error);
    // The error text alone marks a failure here. Missing ports without an error are passed on, and
    // discovery tells that case as an outcome.
    if (!error.empty()) {
        std::cerr << "pellox probe: " << error << "\n";
        return kExitFailed;
    }
    const auto trace = std::make_shared<TraceFile>(FamilyCommand);
    SessionPort port;
    if (simulator.inProcess) port.Offer(&simulator.inProcess->port);
    BoxSession app(port, port);
    // Started before discovery so that the trace can cover it. Failing here counts as a usage
    // error, unlike a failure to get the ports.
    if (!StartTrace(options, "pellox " PELLOX_VERSION, *trace, app.link, error)) {
        std::cerr << "pellox probe: " << error << "\n";
        return kExitUsage;
    }
    KeepTrace(options, trace);
    TraceThePorts(*trace, ports, simulator);
    // Refused ports are named on standard error while discovery runs, which keeps standard output
    // parsable with JSON.
    const DiscoveryOutcome outcome =
        RunDiscovery(ports, app.link, app.programmer,
                     [](const RefusedPort& refused) { std::cerr << RefusalText(refused) << "\n"; });
    const std::string message = Result(OutcomeOf(outcome)).Text();
    trace->Told(OutcomeOf(outcome));
    if (options.json) {
        PrintJson({{"ok", outcome == DiscoveryOutcome::Ready},
                   {"outcome", OutcomeName(outcome)},
                   {"message", message},
                   {"port", app.port.IsOpen() ? Json(app.port.Device()) : Json(nullptr)},
                   {"firmwareReady", app.programmer.firmwareReady},
                   {"capacityKb", app.programmer.programmerCapacity}});
    } else {
        // Every outcome is told as the window tells it: INFO on standard output.
        std::cout << message << "\n";
        if (outcome == DiscoveryOutcome::FirmwareNotReady) std::cout << kUpgradeHowCli << "\n";
    }
    // An open port is named whatever the outcome, but the capacity only for Ready, as other
    // outcomes have not confirmed it.
    if (!options.json && app.port.IsOpen()) {
        std::cout << "Port: " << app.port.Device() << "\n";
        if (outcome == DiscoveryOutcome::Ready)
            std::cout << "Image capacity: " << app.programmer.programmerCapacity << " KB\n";
    }
    // A failed save makes the exit status a failure even when the outcome already printed was
    // Ready.
    if (!simulator.SaveFlash(error)) {
        std::cerr << "pellox probe: " << error << "\n";
        return kExitFailed;
    }
    return outcome == DiscoveryOutcome::Ready ? kExitOk : kExitFailed;
}

std::function<int()> DefineProbe(CLI::App& app, const CommandEnvironment& env) {
    app.description(
        "Looks for the box on the serial ports, checks its signature and firmware\n"
        "and reads its image capacity. Exit status 0 only for \"Pellox is OK!\".");
    auto options = std::make_shared<CommonOptions>();
    AddCommonOptions(app, *options, env, /*withJson=*/true);
    return [options] { return RunProbe(*options); };
}

const Registrar registrar({"probe", "[options]", "find the box and check it", DefineProbe});

}  // namespace
}  // namespace pellox::cli
