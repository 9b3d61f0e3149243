#include <cstdio>
#include <iostream>

#include "cli/cli.h"
#include "link/port_list.h"
#include "sim/pty_simulator.h"

namespace pellox::cli {

namespace {
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}
}  // namespace

Registrar::Registrar(const Command& command) { Registry().push_back(command); }
const std::vector<Command>& Commands() { return Registry(); }

bool ParseCommonOption(int argc, char** argv, int& i, CommonOptions& options, std::string& error) {
    std::string arg = argv[i];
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
    if (arg == "--json") {
        options.json = true;
        return true;
    }
    if (arg == "--help" || arg == "-h") {
        options.help = true;
        return true;
    }
    if (sim::ParseSimOption(argc, argv, i, options.sim, error)) {
        if (!options.simulate) {
            error = arg + " sets up the simulated box: use it with --simulate";
            return false;
        }
        return true;
    }
    return false;
}

std::string CommonOptionsHelp(bool withJson) {
    std::string text =
        "  --port DEVICE        try this serial device first (may be given more than once)\n"
        "  --simulate           start a simulated box inside the program and try it first;\n"
        "                       these options then set it up:\n" +
        sim::SimOptionsHelp();
    if (withJson) text += "  --json               print the result as one JSON object\n";
    text += "  --help               this text\n";
    return text;
}

std::optional<std::vector<std::string>> PortsToTry(const CommonOptions& options,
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

Answer ConsoleMessages::Show(const Message& message) {
    shown.push_back(message);
    if (!quiet_) {
        std::FILE* out = message.caption == kCaptionInfo ? stdout : stderr;
        std::fprintf(out, "%s\n", message.text.c_str());
        if (message.yesNo) std::fprintf(out, "(answered Yes)\n");
        std::fflush(out);
    }
    return message.yesNo ? Answer::Yes : Answer::Ok;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace pellox::cli
