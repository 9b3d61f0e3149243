// One box for the length of a command: finds it, connects the target, reads the image file,
// runs a job with a progress bar on the terminal, and disconnects again. Every step calls
// the core's API; what the user is told goes to standard error (standard output carries
// only the command's result). Ctrl+C stops the step that runs (see StopSignal).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/session_port.h"
#include "cli/cli.h"
#include "core/outcome.h"
#include "link/trace_file.h"
#include "operations/box.h"
#include "session/connect.h"
#include "session/family_module.h"
#include "session/wizard_choices.h"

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
    Outcome outcome = Outcome::Ok;  // of that message
    unsigned done = 0;              // steps acknowledged of the total
    unsigned total = 0;
    std::string unit;  // "pages" or "blocks"
};

class BoxCommand final : private ConnectObserver {
public:
    // `command` names the command in the heading of a trace ("write").
    BoxCommand(const CommonOptions& common, const char* command);
    ~BoxCommand() override;
    BoxCommand(const BoxCommand&) = delete;
    BoxCommand& operator=(const BoxCommand&) = delete;

    // One box among several (--every-box): the command's box is the one on `device`, which
    // Find tries alone (or, with `known`, what its probe found, opens without probing it
    // again), its trace (with --trace) a file of its own named after the device; `simulator`
    // lends the in-process simulated box's port when `device` is its name.
    void UseDevice(const std::string& device, const SimulatedBox& simulator,
                   std::optional<ProgrammerInfo> known = std::nullopt);
    // Where what the command tells goes (by default standard error, a line each), and where
    // the running job's progress goes instead of the terminal's bar.
    void SetTeller(std::function<void(const std::string&)> tell) { tell_ = std::move(tell); }
    void SetProgress(std::function<void(const Job&)> progress) { progress_ = std::move(progress); }
    // The outcome of the last failure told; Ok when none was.
    Outcome FailureOutcome() const { return failureOutcome_; }
    // Tells one line as the command tells everything (see SetTeller).
    void Say(const std::string& line);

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

    // True once the user asked to stop (Ctrl+C), or the box replays a run whose user stopped
    // it at this point; the first time marks the trace.
    bool Stopping();

    Box& TheBox() { return box_; }
    const SessionSettings& Settings() const { return box_.settings; }
    // MCUInfo of the connected target.
    const std::string& Description() const { return description_; }
    // Why the last step failed.
    const std::string& Failure() const { return failure_; }

private:
    bool StopRequested() override;
    // Tells `result` (and keeps it as the failure when it is one).
    void Tell(const Result& result);

    CommonOptions common_;
    std::string command_;
    SimulatedBox simulator_;
    // Kept open by the run's record until the run ends (cli/run_record.h).
    std::shared_ptr<TraceFile> trace_ = std::make_shared<TraceFile>(FamilyCommand);
    SessionPort port_;  // the serial port, or the simulated box's in the process
    Box box_{port_, port_};
    bool needsDisconnect_ = false;
    std::string description_;
    std::string failure_;
    Outcome failureOutcome_ = Outcome::Ok;
    std::string disconnectFailure_;
    std::optional<std::string> device_;  // the one device to try (UseDevice)
    std::optional<ProgrammerInfo> knownBox_;
    std::function<void(const std::string&)> tell_;
    std::function<void(const Job&)> progress_;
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
