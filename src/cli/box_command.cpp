#include "cli/box_command.h"

#include <cstdio>

#include "app/in_process_simulator.h"
#include "cli/json_output.h"
#include "cli/run_record.h"
#include "cli/stop_signal.h"
#include "cli/terminal_progress.h"
#include "image/file_choice.h"
#include "image/image_reader.h"
#include "link/port_access.h"
#include "operations/operation_runner.h"
#include "operations/tick_loop.h"
#include "session/discovery.h"

namespace pellox::cli {

BoxCommand::BoxCommand(const CommonOptions& common, const char* command)
    : common_(common), command_(command) {}

BoxCommand::~BoxCommand() {
    Close();
    // The simulated flash as the command leaves it (--flash-file), the target's supply off.
    std::string error;
    if (!simulator_.SaveFlash(error))
        std::fprintf(stderr, "pellox %s: %s\n", command_.c_str(), error.c_str());
    // Where a replay of a trace (--replay) went another way than the trace.
    for (const std::string& note : simulator_.ReplayNotes())
        std::fprintf(stderr, "pellox %s: the simulated box: %s\n", command_.c_str(), note.c_str());
}

void BoxCommand::Say(const std::string& line) {
    if (tell_) {
        tell_(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void BoxCommand::Tell(const Result& result) {
    if (!result.HasMessage()) return;
    trace_->Told(result);
    const std::string text = result.Text();
    Say(text);
    // Where it happened, on the lines after the message.
    if (!result.where.empty()) Say(result.where);
    if (!result.Succeeded()) {
        failure_ = text;
        failureOutcome_ = result.outcome;
    }
}

void BoxCommand::UseDevice(const std::string& device, const SimulatedBox& simulator,
                           std::optional<ProgrammerInfo> known) {
    device_ = device;
    knownBox_ = known;
    if (simulator.inProcess && device == SimulatedPort::kDevice) {
        simulator_.inProcess = simulator.inProcess;
        simulator_.target = simulator.target;
    }
    if (!common_.trace.empty()) {
        std::string name = device;
        for (char& c : name)
            if (c == '/' || c == '\\' || c == ':' || c == '.') c = '_';
        common_.trace += "." + name;
    }
}

bool BoxCommand::StopRequested() {
    return Stopping();
}

bool BoxCommand::Stopping() {
    const bool asked = StopSignal::Requested() || simulator_.ReplayAsksStop();
    if (asked) trace_->Stopped();
    return asked;
}

int BoxCommand::Find(bool firmwareUpdate) {
    std::string error;
    if (!trace_->IsOpen() &&
        !StartTrace(common_, "pellox " PELLOX_VERSION, *trace_, box_.link, error)) {
        failure_ = error;
        std::fprintf(stderr, "pellox %s: %s\n", command_.c_str(), error.c_str());
        return kExitUsage;
    }
    KeepTrace(common_, trace_);
    std::optional<std::vector<std::string>> ports;
    if (device_) {
        ports = std::vector<std::string>{*device_};
    } else {
        ports = PortsToTry(common_, simulator_, error);
    }
    TraceThePorts(*trace_, ports, simulator_);
    if (!error.empty()) {
        failure_ = error;
        Say(error);
        return kExitFailed;
    }
    if (simulator_.inProcess) port_.Offer(&simulator_.inProcess->port);
    if (device_ && knownBox_) {
        // Found already among several (--every-box): its port is opened again without a
        // second probe.
        if (box_.port.Open(*device_, Port::kBoxBitRate)) {
            box_.programmer = *knownBox_;
            return kExitOk;
        }
        Tell(Outcome::NoBox);
        return kExitFailed;
    }
    // A port refused for permission is named, so that a box the user may not open is not
    // taken for a box that is missing.
    const DiscoveryOutcome found =
        RunDiscovery(ports, box_.link, box_.programmer,
                     [this](const RefusedPort& refused) { Say(RefusalText(refused)); });
    const bool usable = found == DiscoveryOutcome::Ready ||
                        (firmwareUpdate && found == DiscoveryOutcome::FirmwareNotReady);
    // "Pellox is OK!" is no result of a command: discovery speaks only when it fails.
    if (usable) return kExitOk;
    Result told = OutcomeOf(found);
    if (found == DiscoveryOutcome::FirmwareNotReady) told.where = kUpgradeHowCli;
    Tell(told);
    return kExitFailed;
}

int BoxCommand::FindAfterRestart(std::string& found) {
    // The box restarts behind the port it had: closed here, opened again by the discovery.
    box_.port.Close();
    DiscoveryOutcome outcome = DiscoveryOutcome::NoBox;
    for (int waited = 0;; waited += kRestartRetryPeriodMs) {
        const auto ports = device_ ? std::optional(std::vector<std::string>{*device_})
                                   : PortsToTryAgain(common_, simulator_);
        outcome = RunDiscovery(ports, box_.link, box_.programmer);
        if (BoxAnswered(outcome) || waited >= kRestartWaitMs) break;
        box_.pauser.PauseMs(kRestartRetryPeriodMs);
    }
    const Result result(
        OutcomeOf(outcome), {},
        BoxAnswered(outcome) ? "" : "The Pellox did not come back after its restart.");
    found = result.Text();
    trace_->Told(result);
    Say(found);
    if (!result.where.empty()) Say(result.where);
    if (outcome == DiscoveryOutcome::Ready) return kExitOk;
    failure_ = found;
    failureOutcome_ = result.outcome;
    return kExitFailed;
}

void BoxCommand::Describe(const WizardChoices& choices) {
    // The choices were checked against the wizard's rules before anything was opened.
    ApplyWizardChoices(box_.settings, choices);
}

int BoxCommand::Open(const WizardChoices& choices) {
    const int found = Find();
    if (found != kExitOk) return found;
    if (Stopping()) return kExitStopped;
    Describe(choices);
    needsDisconnect_ = true;
    const ConnectResult connected = Connect(box_, this);
    if (connected.result.outcome == Outcome::Ok) {
        description_ = connected.description;
        return kExitOk;
    }
    Tell(connected.result);
    Close();
    return connected.result.outcome == Outcome::Stopped ? kExitStopped : kExitFailed;
}

int BoxCommand::Close() {
    if (!needsDisconnect_) return kExitOk;
    needsDisconnect_ = false;
    const Result off = Disconnect(box_);
    Tell(off);
    if (!off.HasMessage()) return kExitOk;
    disconnectFailure_ = off.Text();
    return kExitFailed;
}

int BoxCommand::ReadImage(const std::string& path, bool firmware) {
    NoProgress progress;
    const Result read = pellox::ReadImage(
        box_.image,
        ImageRequest{path, firmware, box_.settings.TargetGroup, box_.programmer.programmerCapacity},
        progress);
    if (read.Succeeded()) return kExitOk;
    Tell(read);
    return kExitFailed;
}

namespace {

// Ctrl+C at any moment, seen by the monitor at the job's next safe point: before its start
// exchanges, after them, before each step.
class StopOnSignal final : public JobListener {
public:
    explicit StopOnSignal(BoxCommand& box) : box_(box) {}
    bool StopRequested() override { return box_.Stopping(); }

private:
    BoxCommand& box_;
};

}  // namespace

JobReport BoxCommand::Run(Job& job, bool json) {
    TickLoop loop(port_);  // on the simulated box's clock when it is in the process
    OperationMonitor monitor(box_, loop);
    StopOnSignal stop(*this);
    monitor.SetListener(&stop);
    // The terminal's bar, unless the progress goes elsewhere (a line among several boxes').
    TerminalProgress progress(job.Name(), !json && !progress_);
    JobReport report;
    report.unit = job.StepUnit();
    const auto record = [&] {
        const JobProgress p = job.Progress();
        report.done = p.done;
        report.total = p.total;
    };
    if (monitor.Run(job)) {
        const JobProgress steps = job.Progress();
        const MonitorOutcome outcome =
            RunOperation(monitor, loop, OperationTimeLimit(job.Pacing(), steps.total + 2), [&] {
                const JobProgress p = job.Progress();
                progress.Update(p.position, p.done, p.total);
                if (progress_) progress_(job);
            });
        progress.Finish();
        record();
        if (outcome == MonitorOutcome::Running) {
            report.message = std::string("the ") + job.Name() + " did not end in time";
            report.outcome = Outcome::TimeOut;
            Say("pellox: " + report.message);
            return report;
        }
    }
    record();
    const Result& result = job.EndResult();
    Tell(result);
    Tell(job.FollowUp());
    report.ok = job.Succeeded();
    report.stopped = result.outcome == Outcome::Stopped;
    const Result& last = job.FollowUp().HasMessage() ? job.FollowUp() : result;
    report.message = last.Text();
    report.where = last.where;
    report.outcome = last.outcome;
    return report;
}

int JobExitStatus(const JobReport& report, int closed) {
    if (report.stopped) return kExitStopped;
    return report.ok ? closed : kExitFailed;
}

Json JobJson(const JobReport& report, int status, const BoxCommand& box) {
    // A job that succeeded is no success for a script while the target's supply may still
    // be on: "ok" follows the exit status, and the Disconnect's failure is told apart.
    Json out{{"ok", status == kExitOk},
             {"message", report.message},
             {"disconnect", TextOrNull(box.DisconnectFailure())}};
    if (report.stopped) out["stopped"] = true;
    if (!report.where.empty()) out["details"] = report.where;
    return out;
}

}  // namespace pellox::cli
