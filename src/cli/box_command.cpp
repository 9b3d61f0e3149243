#include "cli/box_command.h"

#include <cstdio>

#include "app/in_process_simulator.h"
#include "cli/json_output.h"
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
}

void BoxCommand::Tell(const Result& result) {
    if (!result.HasMessage()) return;
    const std::string text = result.Text();
    std::fprintf(stderr, "%s\n", text.c_str());
    // Where it happened, on the lines after the message.
    if (!result.where.empty()) std::fprintf(stderr, "%s\n", result.where.c_str());
    std::fflush(stderr);
    if (!result.Succeeded()) failure_ = text;
}

bool BoxCommand::StopRequested() {
    return StopSignal::Requested();
}

int BoxCommand::Find(bool firmwareUpdate) {
    std::string error;
    if (!trace_.IsOpen() && !StartTrace(common_, "pellox " + command_, trace_, box_.link, error)) {
        failure_ = error;
        std::fprintf(stderr, "pellox %s: %s\n", command_.c_str(), error.c_str());
        return kExitUsage;
    }
    auto ports = PortsToTry(common_, simulator_, error);
    if (!error.empty()) {
        failure_ = error;
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitFailed;
    }
    if (simulator_.inProcess) port_.Offer(&simulator_.inProcess->port);
    // A port refused for permission is named, so that a box the user may not open is not
    // taken for a box that is missing.
    const DiscoveryOutcome found =
        RunDiscovery(ports, box_.link, box_.programmer, [](const RefusedPort& refused) {
            std::fprintf(stderr, "%s\n", RefusalText(refused).c_str());
        });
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
        outcome = RunDiscovery(PortsToTryAgain(common_, simulator_), box_.link, box_.programmer);
        if (BoxAnswered(outcome) || waited >= kRestartWaitMs) break;
        box_.pauser.PauseMs(kRestartRetryPeriodMs);
    }
    const Result result(
        OutcomeOf(outcome), {},
        BoxAnswered(outcome) ? "" : "The Pellox did not come back after its restart.");
    found = result.Text();
    std::fprintf(stderr, "%s\n", found.c_str());
    if (!result.where.empty()) std::fprintf(stderr, "%s\n", result.where.c_str());
    if (outcome == DiscoveryOutcome::Ready) return kExitOk;
    failure_ = found;
    return kExitFailed;
}

void BoxCommand::Describe(const WizardChoices& choices) {
    // The choices were checked against the wizard's rules before anything was opened.
    ApplyWizardChoices(box_.settings, choices);
}

int BoxCommand::Open(const WizardChoices& choices) {
    const int found = Find();
    if (found != kExitOk) return found;
    if (StopSignal::Requested()) return kExitStopped;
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
    bool StopRequested() override { return StopSignal::Requested(); }
};

}  // namespace

JobReport BoxCommand::Run(Job& job, bool json) {
    TickLoop loop(port_);  // on the simulated box's clock when it is in the process
    OperationMonitor monitor(box_, loop);
    StopOnSignal stop;
    monitor.SetListener(&stop);
    TerminalProgress progress(job.Name(), !json);
    JobReport report;
    if (monitor.Run(job)) {
        const JobProgress steps = job.Progress();
        const MonitorOutcome outcome =
            RunOperation(monitor, loop, OperationTimeLimit(job.Pacing(), steps.total + 2), [&] {
                const JobProgress p = job.Progress();
                progress.Update(p.position, p.done, p.total);
            });
        progress.Finish();
        if (outcome == MonitorOutcome::Running) {
            report.message = std::string("the ") + job.Name() + " did not end in time";
            std::fprintf(stderr, "pellox: %s\n", report.message.c_str());
            return report;
        }
    }
    const Result& result = job.EndResult();
    Tell(result);
    Tell(job.FollowUp());
    report.ok = job.Succeeded();
    report.stopped = result.outcome == Outcome::Stopped;
    report.message = job.FollowUp().HasMessage() ? job.FollowUp().Text() : result.Text();
    report.where = job.FollowUp().HasMessage() ? job.FollowUp().where : result.where;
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
