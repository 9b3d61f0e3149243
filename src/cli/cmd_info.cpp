// pellox info: connect the target as the window's Connect does, print its description and
// erase blocks, and disconnect.
#include <iostream>
#include <string>

#include "cli/cli.h"
#include "cli/target_options.h"
#include "cli/target_session.h"
#include "link/serial_port.h"
#include "operations/block_selection.h"
#include "session/connect_info.h"

namespace pellox::cli {
namespace {

std::string Hex(uint32_t value) {
    return "0x" + HexDigits(value);
}

void PrintText(const Application& app) {
    const SessionSettings& s = app.settings;
    std::cout << app.window.statusText;
    std::cout << "Blocks: " << s.BlockCount << "\n";
    auto rows = BuildBlockRows(s);
    for (std::size_t i = 0; i < rows.size() && i < s.BlockCount; ++i) {
        std::cout << rows[i].name << "\t" << rows[i].address << "\t" << Hex(s.BlockEnd[i]) << "\n";
    }
}

void PrintJson(const Application& app, bool connected, const std::string& message) {
    const SessionSettings& s = app.settings;
    std::cout << "{\"connected\":" << (connected ? "true" : "false")
              << ",\"port\":" << (app.port.IsOpen() ? JsonString(app.port.Device()) : "null");
    if (!connected) {
        std::cout << ",\"message\":" << JsonString(message) << "}\n";
        return;
    }
    std::string name;
    for (std::size_t i = 1; i <= s.DeviceName[0] && i < s.DeviceName.size() && s.DeviceName[i]; ++i)
        name += static_cast<char>(s.DeviceName[i]);
    std::cout << ",\"group\":" << JsonString(GroupLabel(s.TargetGroup))
              << ",\"mcuInfo\":" << JsonString(app.window.statusText)
              << ",\"deviceName\":" << JsonString(name)
              << ",\"codeFlashStart\":" << s.CodeFlashStart
              << ",\"codeFlashEnd\":" << s.CodeFlashEnd
              << ",\"dataFlashStart\":" << s.DataFlashStart
              << ",\"dataFlashEnd\":" << s.DataFlashEnd
              << ",\"blockUnit\":" << static_cast<int>(s.BlockUnit) << ",\"blocks\":[";
    auto rows = BuildBlockRows(s);
    for (std::size_t i = 0; i < rows.size() && i < s.BlockCount; ++i) {
        std::cout << (i ? "," : "") << "{\"name\":" << JsonString(rows[i].name)
                  << ",\"start\":" << s.BlockStart[i] << ",\"end\":" << s.BlockEnd[i] << "}";
    }
    std::cout << "]}\n";
}

int RunInfo(int argc, char** argv) {
    CommonOptions common;
    TargetOptions target;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        if (ParseCommonOption(argc, argv, i, common, error)) continue;
        if (error.empty() && ParseTargetOption(argc, argv, i, target, error)) continue;
        if (error.empty()) error = "unknown option '" + std::string(argv[i]) + "'";
        std::cerr << "pellox info: " << error << "\n";
        return kExitUsage;
    }
    if (common.help) {
        std::cout << "usage: pellox info [options]\n"
                     "Connects the target as the window's Connect button does, prints the\n"
                     "target's description and its erase blocks (name, start, end), and\n"
                     "disconnects. Exit status 0 when the target connected, 1 when finding\n"
                     "the box, connecting or disconnecting failed (the message is on standard\n"
                     "error), 2 for bad usage.\n\n"
                  << TargetOptionsHelp() << "\nConnection:\n"
                  << CommonOptionsHelp(true);
        return kExitOk;
    }
    std::string error;
    if (!PrepareTargetOptions(target, common, error)) {
        if (!error.empty()) std::cerr << "pellox info: " << error << "\n";
        return kExitUsage;
    }

    TargetSession session(common, target);
    int status = session.Open();
    const bool connected = status == kExitOk;
    if (connected) {
        // What Connect left in the window is the result; print it before the supply goes off.
        if (common.json)
            PrintJson(session.App(), true, {});
        else
            PrintText(session.App());
        status = session.Close();
    } else if (common.json) {
        PrintJson(session.App(), false, session.Failure());
    }
    return status;
}

const Registrar registrar({"info", "connect the target, print its flash map, disconnect", RunInfo});

}  // namespace
}  // namespace pellox::cli
