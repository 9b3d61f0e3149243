// pellox udev-rule: the udev rule that gives the logged-in user access to the box.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <iostream>
#include <memory>
#include <vector>

#include "cli/cli.h"
#include "cli/run_record.h"
#include "link/port_access.h"
#include "link/port_list.h"
#include "link/trace_file.h"
#include "link/udev_rule.h"
#include "session/box_session.h"
#include "session/family_module.h"

namespace pellox::cli {
namespace {

// Uses discovery to learn which serial device is the box, then prints a udev rule made from that
// device's USB details. A port that discovery left open is preferred; failing that, the first
// refused port with a USB vendor id is taken. Messages go to standard error, and each failure
// returns before the rule is written, so a failed run leaves nothing on standard output for the
// pipe into the rules file.
int RunUdevRule(const CommonOptions& options) {
    CheckCommonOptions(options);
    SimulatedBox simulator;
    std::string error;
    auto ports = PortsToTry(options, simulator, error);
    if (!error.empty()) {
        std::cerr << "pellox udev-rule: " << error << "\n";
        return kExitFailed;
    }
    // Discovery speaks only on standard error here: standard output is the rule file.
    const auto trace = std::make_shared<TraceFile>(FamilyCommand);
    BoxSession box;
    if (!StartTrace(options, "pellox " PELLOX_VERSION, *trace, box.link, error)) {
        std::cerr << "pellox udev-rule: " << error << "\n";
        return kExitUsage;
    }
    KeepTrace(options, trace);
    TraceThePorts(*trace, ports, simulator);
    std::vector<std::string> refused;
    const DiscoveryOutcome outcome =
        RunDiscovery(ports, box.link, box.programmer, [&refused](const RefusedPort& r) {
            // EBUSY means that something else holds the port, which a rule about access would not
            // change. Ports refused with another error stay candidates, in the order they were
            // reported.
            if (r.error != EBUSY) refused.push_back(r.device);
        });

    std::string device;
    // The outcome is not asked for: a box whose firmware is not ready still serves, since the rule
    // needs only the USB ids of an open port.
    if (box.port.IsOpen()) {
        device = box.port.Device();  // a box answered there
    } else if (!refused.empty()) {
        // The user needs the rule exactly when the box cannot be opened yet: take the first
        // USB port refused for permission.
        for (const auto& r : refused) {
            // Passes over ports that are not USB. If /dev/ttyS0 without ids and then /dev/ttyUSB0
            // with them were refused, /dev/ttyUSB0 is taken, and the break keeps later ones from
            // replacing it.
            if (DetailsOfPort(r).vendorId) {
                device = r;
                std::cerr << "pellox udev-rule: " << r
                          << " could not be opened to check that it is the box; the rule is "
                             "for the USB device behind it\n";
                break;
            }
        }
    }
    // Still empty when no port was left open and no refused port had a vendor id. The outcome's
    // own text then tells the reason first.
    if (device.empty()) {
        std::cerr << "pellox udev-rule: " << Result(OutcomeOf(outcome)).Text()
                  << " No port to make a rule for.\n";
        return kExitFailed;
    }
    const PortDetails details = DetailsOfPort(device);
    auto rule = UdevRule(details);
    // Needed mainly for a port that was open, because its USB ids have not been looked at until
    // now; a refused port was chosen for having a vendor id.
    if (!rule) {
        std::cerr << "pellox udev-rule: " << device
                  << " has no USB vendor and product id (an on-board port or a "
                     "pseudo-terminal such as the simulated box); a udev rule cannot name it\n";
        return kExitFailed;
    }
    std::cout << *rule;
    return kExitOk;
}

std::function<int()> DefineUdevRule(CLI::App& app, const CommandEnvironment& env) {
    app.description(
        "Finds the box and prints a udev rule for its USB vendor and product id:\n"
        "the logged-in user may then open it without joining the device's group,\n"
        "and ModemManager leaves it alone. A box this user may not open yet is\n"
        "taken from the ports refused for permission. Install the rule with\n"
        "  pellox udev-rule | sudo tee /etc/udev/rules.d/70-pellox.rules\n"
        "  sudo udevadm control --reload-rules && sudo udevadm trigger");
    auto options = std::make_shared<CommonOptions>();
    // No JSON option, because standard output has to be the rule text itself.
    AddCommonOptions(app, *options, env, /*withJson=*/false);
    return [options] { return RunUdevRule(*options); };
}

const Registrar registrar({"udev-rule", "[options]",
                           "print a udev rule that gives this user the box", DefineUdevRule});

}  // namespace
}  // namespace pellox::cli
