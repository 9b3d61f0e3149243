// pellox info: connect the target as the window's Connect does, print its description and
// erase blocks, and disconnect.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "cli/box_command.h"
#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/stop_signal.h"
#include "cli/target_options.h"
#include "link/port.h"
#include "operations/block_rows.h"
#include "session/connect_info.h"

namespace pellox::cli {
namespace {

// Opens the target through a BoxCommand, reports the session settings it read as text or JSON, and
// closes it again. DefineInfo attaches the options and returns a closure, so RunInfo works only on
// values that have been parsed. The report has to be taken between Open and Close, because closing
// forgets the settings. Text is printed at once, while the JSON object is built before Close and
// printed after it, so that it can also carry the disconnect's failure.
std::string Hex(uint32_t value) {
    return "0x" + HexDigits(value);
}

void PrintText(const BoxCommand& box) {
    const SessionSettings& s = box.Settings();
    std::cout << box.Description();
    std::cout << "Blocks: " << s.BlockCount << "\n";
    auto rows = BuildBlockRows(s);
    // The index runs over the rows and the session's block arrays together, so the shorter count
    // ends it: five rows with a BlockCount of 3 print three lines.
    for (std::size_t i = 0; i < rows.size() && i < s.BlockCount; ++i) {
        std::cout << rows[i].name << "\t" << rows[i].address << "\t" << Hex(s.BlockEnd[i]) << "\n";
    }
}

// What Connect read, as JSON (before the supply goes off, which forgets it).
Json ConnectedJson(BoxCommand& box, bool connected, const std::string& message) {
    const SessionSettings& s = box.TheBox().settings;
    const Port& port = box.TheBox().port;
    Json json{{"connected", connected},
              {"port", port.IsOpen() ? Json(port.Device()) : Json(nullptr)}};
    // A failed connect yields just connected, port and message. The target's keys are absent
    // rather than null, so a reader must look at "connected" first.
    if (!connected) {
        json["message"] = message;
        return json;
    }
    std::string name;
    // Element 0 holds the length and the characters start at 1: {3, 'A', 'B', 'C'} gives "ABC". A
    // zero element or the end of the array stops the copy early if the length claims more.
    for (std::size_t i = 1; i <= s.DeviceName[0] && i < s.DeviceName.size() && s.DeviceName[i]; ++i)
        name += static_cast<char>(s.DeviceName[i]);
    json["group"] = GroupLabel(s.TargetGroup);
    json["mcuInfo"] = box.Description();
    json["deviceName"] = name;
    json["codeFlashStart"] = s.CodeFlashStart;
    json["codeFlashEnd"] = s.CodeFlashEnd;
    json["dataFlashStart"] = s.DataFlashStart;
    json["dataFlashEnd"] = s.DataFlashEnd;
    json["blockUnit"] = static_cast<int>(s.BlockUnit);
    Json blocks = Json::array();
    auto rows = BuildBlockRows(s);
    for (std::size_t i = 0; i < rows.size() && i < s.BlockCount; ++i) {
        blocks.push_back(
            {{"name", rows[i].name}, {"start", s.BlockStart[i]}, {"end", s.BlockEnd[i]}});
    }
    json["blocks"] = std::move(blocks);
    return json;
}

// "ok" (exit status 0) first, then what Connect read, then the Disconnect's failure.
void PrintJsonResult(const Json& connected, int status, const BoxCommand& box) {
    // The status is the one after Close, so a target that connected but failed to disconnect shows
    // "ok" false beside "connected" true.
    Json json{{"ok", status == kExitOk}};
    json.update(connected);
    json["disconnect"] = TextOrNull(box.DisconnectFailure());
    PrintJson(json);
}

struct InfoOptions {
    CommonOptions common;
    TargetOptions target;
};

int RunInfo(InfoOptions& options) {
    CommonOptions& common = options.common;
    PrepareTargetOptions(options.target, common);

    // Declared before the box, so it is destroyed after it and still exists while the box is torn
    // down, also when an exception leaves this function.
    StopSignal stop;
    BoxCommand box(common, "info");
    int status = box.Open(options.target.choices);
    const bool connected = status == kExitOk;
    if (connected) {
        // What Connect read is the result: taken before the supply goes off.
        Json json;
        if (common.json)
            json = ConnectedJson(box, true, {});
        else
            PrintText(box);
        // Close's status replaces Open's: a failed disconnect decides the exit status even though
        // the report was made.
        status = box.Close();
        if (common.json) PrintJsonResult(json, status, box);
    } else if (common.json) {
        PrintJsonResult(ConnectedJson(box, false, box.Failure()), status, box);
    }
    return status;
}

std::function<int()> DefineInfo(CLI::App& app, const CommandEnvironment& env) {
    app.description(
        "Connects the target as the window's Connect button does, prints the\n"
        "target's description and its erase blocks (name, start, end), and\n"
        "disconnects. Exit status 0 when the target connected, 1 when finding\n"
        "the box, connecting or disconnecting failed (the message is on standard\n"
        "error), 2 for bad usage.");
    // Shared with the returned closure, because CLI11 fills these options after DefineInfo has
    // returned and RunInfo reads them later still.
    auto options = std::make_shared<InfoOptions>();
    AddCommonOptions(app, options->common, env, /*withJson=*/true);
    AddTargetOptions(app, options->target);
    app.footer(kStopHelp);
    return [options] { return RunInfo(*options); };
}

const Registrar registrar({"info", "[options]",
                           "connect the target, print its flash map, disconnect", DefineInfo});

}  // namespace
}  // namespace pellox::cli
