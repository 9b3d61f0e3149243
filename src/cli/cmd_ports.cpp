// pellox ports: the serial ports in the order discovery tries them.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "link/port_access.h"
#include "link/port_list.h"

namespace pellox::cli {
namespace {

int RunPorts(const CommonOptions& options) {
    CheckCommonOptions(options);
    SimulatedBox simulator;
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
    if (!ports) {
        if (options.json) {
            PrintJson({{"ports", nullptr}, {"details", nullptr}});
            return kExitOk;
        }
        std::cerr << "This system lists no serial ports.\n";
        return kExitFailed;
    }
    std::vector<PortDetails> details;
    for (const auto& p : *ports) details.push_back(DetailsOfPort(p));
    auto usbId = [](const PortDetails& d) {
        if (!d.vendorId || !d.productId) return std::string();
        char text[16];
        std::snprintf(text, sizeof text, "%04x:%04x", *d.vendorId, *d.productId);
        return std::string(text);
    };
    if (options.json) {
        // "ports" keeps its list of paths; "details" tells what the system knows of each.
        Json list = Json::array();
        for (const PortDetails& d : details) {
            list.push_back({{"device", d.device},
                            {"description", d.description},
                            {"manufacturer", d.manufacturer},
                            {"usbId", TextOrNull(usbId(d))},
                            {"serialNumber", d.serialNumber},
                            {"mayOpen", !AccessProblem(d.device)}});
        }
        PrintJson({{"ports", *ports}, {"details", std::move(list)}});
        return kExitOk;
    }
    // One port a line, its path first (cut -f1 gives the bare list), then what the system
    // tells of it, tab-separated, "-" where it tells nothing.
    auto field = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
    for (const PortDetails& d : details) {
        std::cout << d.device << "\t" << field(d.description) << "\t" << field(d.manufacturer)
                  << "\t" << field(usbId(d)) << "\t" << field(d.serialNumber) << "\t"
                  << (AccessProblem(d.device) ? "no permission" : "may open") << "\n";
    }
    return kExitOk;
}

std::function<int()> DefinePorts(CLI::App& app, const CommandEnvironment& env) {
    app.description(
        "Lists the serial ports in the order in which 'pellox probe' tries them,\n"
        "one a line: the device, its description, manufacturer, USB vendor:product\n"
        "id, serial number, and whether this user may open it (tab-separated).");
    auto options = std::make_shared<CommonOptions>();
    AddCommonOptions(app, *options, env, /*withJson=*/true, /*withTrace=*/false);
    return [options] { return RunPorts(*options); };
}

const Registrar registrar({"ports", "[options]", "list the serial ports in discovery order",
                           DefinePorts});

}  // namespace
}  // namespace pellox::cli
