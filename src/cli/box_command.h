// One box for the length of a command: finds it, connects the target, reads the image file,
// runs a job with a progress bar on the terminal, and disconnects again. Every step calls
// the core's API; what the user is told goes to standard error (standard output carries
// only the command's result). Ctrl+C stops the step that runs (see StopSignal).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/session_port.h"
#include "cli/cli.h"
#include "core/outcome.h"
#include "link/trace_file.h"
#include "operations/box.h"
#include "session/connect.h"
#include "session/family_module.h"
#include "session/wizard_model.h"

namespace pellox {
class Job;
}

namespace pellox::cli {

// How a job run from the command line ended.
struct JobReport {
    bool ok = false;
    bool stopped = false;
    std::string message;  // what the job ended with (the last thing it said)
    std::string where;    // where a failure happened and how far the job got; empty for none
};

class BoxCommand final : private ConnectObserver {
public:
    // `command` names the command in the heading of a trace ("write").
    BoxCommand(const CommonOptions& common, const char* command);
    ~BoxCommand() override;
    BoxCommand(const BoxCommand&) = delete;
    BoxCommand& operator=(const BoxCommand&) = delete;

    // Finds the box; with `firmwareUpdate` a box that asks for new firmware will do too.
    // kExitOk, or kExitFailed after the reason (Failure() holds it); kExitUsage when the
    // trace of --trace cannot be written. The trace begins here.
    int Find(bool firmwareUpdate = false);
    // Finds the box and connects the target that `choices` describe (checked before).
    // kExitOk; kExitFailed after the reason, the supply switched off again; kExitStopped
    // when a stop came first.
    int Open(const WizardChoices& choices);
    // Finds the box again after it restarted (a firmware update), a try every
    // kRestartRetryPeriodMs for up to kRestartWaitMs, and tells what answered ("Pellox is
    // OK!") on standard error; `found` is that text. kExitOk when the box is ready again,
    // kExitFailed otherwise.
    int FindAfterRestart(std::string& found);
    // The session of a job that needs no connected target (Load): the choices as the
    // wizard would have stored them.
    void Describe(const WizardChoices& choices);
    // Disconnects when Open sent anything: kExitOk, or kExitFailed when the box did not
    // acknowledge switching the supply off (DisconnectFailure() then says so).
    int Close();
    // What the Disconnect of Close said when it failed; empty when it succeeded or none
    // was needed.
    const std::string& DisconnectFailure() const { return disconnectFailure_; }

    // Reads `path` into the box's image for the session's group and the box's capacity.
    // kExitOk, or kExitFailed after the reason.
    int ReadImage(const std::string& path, bool firmware);

    // Runs `job` on the operation monitor, with a progress bar on a terminal unless `json`,
    // and tells how it ended. A stop asked for meanwhile ends it after the step in flight.
    JobReport Run(Job& job, bool json);

    Box& TheBox() { return box_; }
    const SessionSettings& Settings() const { return box_.settings; }
    // MCUInfo of the connected target.
    const std::string& Description() const { return description_; }
    // Why the last step failed.
    const std::string& Failure() const { return failure_; }

private:
    bool StopRequested() override;
    // Tells `result` on standard error (and keeps it as the failure when it is one).
    void Tell(const Result& result);

    CommonOptions common_;
    std::string command_;
    SimulatedBox simulator_;
    TraceFile trace_{FamilyCommand};
    SessionPort port_;  // the serial port, or the simulated box's in the process
    Box box_{port_, port_};
    bool needsDisconnect_ = false;
    std::string description_;
    std::string failure_;
    std::string disconnectFailure_;
};

// Exit status of a job report: kExitOk, kExitFailed or kExitStopped; `closed` is what
// closing the box gave.
int JobExitStatus(const JobReport& report, int closed);

// The --json result of a job run by `box`: "ok" true only with exit status 0, the job's
// "message", the Disconnect's failure as "disconnect" (null when it succeeded or none was
// needed), "stopped":true after a stop, and after a failure "details": where it happened,
// what the box answered and how far the job got. The command adds what it did ("pages",
// "blocks").
nlohmann::ordered_json JobJson(const JobReport& report, int status, const BoxCommand& box);

}  // namespace pellox::cli
