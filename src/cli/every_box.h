// --every-box: the same job on every box found, all at once, from one process. Each box has
// its own session and job on a thread of its own (a box's thread sleeps while its box
// works, so that the process keeps at most one core busy); a box that fails, times out or
// goes away ends its own job and disturbs no other, and Ctrl+C stops every job after its
// exchange in flight, each target disconnected. On a terminal one line a box is redrawn in
// place; in a pipe or a log each box gets plain lines as it ends; at the end a summary table
// (or, with --json, one JSON line a box as it ends and one summary line).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/box_command.h"
#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/production_log.h"

namespace CLI {
class App;
}

namespace pellox::cli {

// Adds --every-box and --log FILE to a command that changes a target or a box.
void AddEveryBoxOptions(CLI::App& app, bool& everyBox, std::string& log);

// The target's device name as Connect read it, or the first line of its description; empty
// before Connect.
std::string TargetName(const BoxCommand& box);

// A port that answered the probe as a box, and the box's USB serial number where the system
// knows it.
struct BoxToRun {
    std::string device;
    std::string serial;
    ProgrammerInfo programmer;  // what its probe learned
};

// Every port to run on that answers as a box (ready, or with `firmwareUpdate` also one that
// asks for new firmware): with --port, those devices (and the simulated box of --simulate)
// only; otherwise every serial port of the machine. `simulator` keeps the simulated box
// alive. nullopt with `error` set when the simulated box could not start.
std::optional<std::vector<BoxToRun>> FindBoxesToRun(const CommonOptions& options,
                                                    SimulatedBox& simulator, bool firmwareUpdate,
                                                    std::string& error);

// What one box's run gave: its record (the log's line, the summary's row) and its --json
// object.
struct BoxResult {
    BoxRun run;
    Json json;
};

// Ends a box's run that failed before its job began (the box not found, a refusal of the
// file or the blocks): closes the box, and fills the run's record and the --json object
// with the failure.
BoxResult& EndBeforeTheJob(BoxCommand& box, BoxResult& out, int status, Outcome outcome,
                           const std::string& message);

// Ends a box's run once its job has ended with `report` and the box was closed with
// `status`: fills the run's record and the --json object with how the job ended.
BoxResult& EndAfterTheJob(const BoxCommand& box, BoxResult& out, const JobReport& report,
                          int status);

// Runs `runOnBox` on the command's one box (without --every-box), and appends its line to
// `log` when open: the port, the box's USB serial number, the target's name, the time.
BoxResult RunOnOneBox(const CommonOptions& common, const char* command, ProductionLog& log,
                      const std::function<BoxResult(BoxCommand& box)>& runOnBox);

// Runs `runOnBox` on every box found, each on its own thread with a BoxCommand bound to its
// device, shows their lines, appends each box's line to `log` (when open) as it ends, and
// prints the summary. Returns the exit status: kExitOk when every box succeeded,
// kExitStopped after a stop, kExitFailed otherwise (also when no box was found).
int RunOnEveryBox(const CommonOptions& common, const char* command, bool firmwareUpdate,
                  ProductionLog& log, const std::function<BoxResult(BoxCommand& box)>& runOnBox);

}  // namespace pellox::cli
