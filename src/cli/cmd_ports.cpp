// pellox ports: the serial ports in the order discovery tries them.
#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/cli.h"
#include "link/port_access.h"
#include "link/port_list.h"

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
                     "Lists the serial ports in the order in which 'pellox probe' tries them,\n"
                     "one a line: the device, its description, manufacturer, USB vendor:product\n"
                     "id, serial number, and whether this user may open it (tab-separated).\n\n"
                  << CommonOptionsHelp(true);
        return kExitOk;
    }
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
            std::cout << "{\"ports\":null,\"details\":null}\n";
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
        std::cout << "{\"ports\":[";
        for (std::size_t i = 0; i < ports->size(); ++i)
            std::cout << (i ? "," : "") << JsonString((*ports)[i]);
        std::cout << "],\"details\":[";
        for (std::size_t i = 0; i < details.size(); ++i) {
            const PortDetails& d = details[i];
            std::cout << (i ? "," : "") << "{\"device\":" << JsonString(d.device)
                      << ",\"description\":" << JsonString(d.description)
                      << ",\"manufacturer\":" << JsonString(d.manufacturer)
                      << ",\"usbId\":" << (usbId(d).empty() ? "null" : JsonString(usbId(d)))
                      << ",\"serialNumber\":" << JsonString(d.serialNumber)
                      << ",\"mayOpen\":" << (AccessProblem(d.device) ? "false" : "true") << "}";
        }
        std::cout << "]}\n";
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

const Registrar registrar({"ports", "list the serial ports in discovery order", RunPorts});

}  // namespace
}  // namespace pellox::cli
