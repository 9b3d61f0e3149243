#include "operations/operation_monitor.h"

#include "core/clock.h"
#include "core/hex_string.h"
#include "link/link.h"
#include "operations/box.h"

namespace pellox {

namespace {

constexpr std::array<OperationProfile, 4> kProfiles{{
    {kFastTickPeriodMs, kEraseBudgetTicks, Outcome::EraseCompleted, Outcome::EraseError, true},
    {kFastTickPeriodMs, kWriteBudgetTicks, Outcome::WriteCompleted, Outcome::WriteError, true},
    {kSlowTickPeriodMs, kLoadBudgetTicks, Outcome::LoadCompleted, Outcome::LoadError, false},
    {kSlowTickPeriodMs, kFirmwareBudgetTicks, Outcome::FirmwareCompleted, Outcome::FirmwareError,
     false},
}};

}  // namespace

const OperationProfile* ProfileOf(uint8_t operationCode) {
    return operationCode < kProfiles.size() ? &kProfiles[operationCode] : nullptr;
}

OperationMonitor::OperationMonitor(Box& box, TimerService& timers) : box_(box), timers_(timers) {}

bool OperationMonitor::Run(Job& job) {
    const OperationProfile* profile = ProfileOf(job.Code());
    if (job_ || !profile) return false;
    job.Reset();
    job_ = &job;
    stepInFlight_.clear();
    outcome_ = MonitorOutcome::Running;
    // A stop asked for before the run (between Connect and the job, say): nothing of the
    // job goes out, not even its start exchanges.
    if (StopAsked(job)) {
        End(MonitorOutcome::Stopped, Result(Outcome::Stopped, job.NotStartedText()));
        return false;
    }
    if (box_.link.Tracing()) box_.link.Step(std::string(job.Name()) + " start");
    Result started = job.Ready();
    if (started.Succeeded()) {
        started = job.Start();
        if (!started.Succeeded() && started.where.empty()) {
            started.where = std::string(job.Name()) + " start: nothing of it was sent yet.";
        }
    }
    if (!started.Succeeded()) {
        End(MonitorOutcome::Failed, std::move(started));
        return false;
    }
    // A stop asked for during the start exchanges: no step of the job was sent yet.
    if (StopAsked(job)) {
        End(MonitorOutcome::Stopped, Result(Outcome::Stopped, job.StoppedText()));
        return false;
    }
    box_.operation.code = job.Code();
    box_.operation.awaitingReply = 0;
    timers_.Start(kMonitorTimerId, profile->periodMs);
    return true;
}

bool OperationMonitor::StopAsked(const Job& job) const {
    return job.CancelRequested() || (listener_ && listener_->StopRequested());
}

bool OperationMonitor::AnswerWaiting() const {
    const OperationState& s = box_.operation;
    return job_ && s.awaitingReply == 1 && box_.link.Queued(s.expectedReplyLength);
}

void OperationMonitor::WaitForInput(std::chrono::microseconds most) {
    box_.port.WaitForInput(most.count());
}

void OperationMonitor::Tick(int timerId) {
    if (timerId != kMonitorTimerId || !job_) return;
    const OperationProfile* profile = ProfileOf(job_->Code());
    if (!profile) return;
    if (box_.operation.awaitingReply == 1) {
        AnswerPhase(*profile, *job_);
    } else {
        SendPhase(*profile, *job_);
    }
}

void OperationMonitor::TickThrough(int timerId) {
    const bool answerPhase = job_ && box_.operation.awaitingReply == 1;
    Tick(timerId);
    if (answerPhase && job_ && box_.operation.awaitingReply == 0) Tick(timerId);
}

void OperationMonitor::AnswerPhase(const OperationProfile& profile, Job& job) {
    OperationState& s = box_.operation;
    // The reply buffer holds kAckLength bytes; a longer expected length is never read.
    int wanted = s.expectedReplyLength < reply_.size() ? s.expectedReplyLength
                                                       : static_cast<int>(reply_.size());
    // An answer is taken only once all its bytes are queued: one that arrives in pieces is
    // taken whole on a later tick, and the ticks that found it incomplete count as misses.
    int got = box_.link.Queued(wanted) ? box_.link.Read(reply_.data(), wanted) : 0;
    if (got == kAckLength) {
        if (FullTest(reply_.data(), got, kAckLength)) {
            s.awaitingReply = 0;
            job.AcknowledgeStep();
            if (listener_) listener_->JobProgressed(job);
            return;
        }
        const std::string answer = "the Pellox answered " + HexBytes(reply_.data(), kAckLength);
        End(MonitorOutcome::Refused, Result(profile.refused, {}, WhereItFailed(job, answer)));
        return;
    }
    // Nothing whole yet: the tick counts against the budget.
    if (--s.timeoutCounter > 0) return;
    // What came of the answer is told (and read: the next frame would drop it anyway).
    const int part = box_.link.Read(reply_.data(), wanted);
    const std::string answer =
        part > 0
            ? "only " + std::to_string(part) + " of its " + std::to_string(wanted) +
                  " answer bytes came: " + HexBytes(reply_.data(), static_cast<std::size_t>(part))
            : "the Pellox did not answer in time";
    End(MonitorOutcome::TimedOut, Result(Outcome::TimeOut, {}, WhereItFailed(job, answer)));
}

void OperationMonitor::SendPhase(const OperationProfile& profile, Job& job) {
    OperationState& s = box_.operation;
    // Asked to stop: the step before has been answered, nothing more goes out.
    if (StopAsked(job)) {
        End(MonitorOutcome::Stopped, Result(Outcome::Stopped, job.StoppedText()));
        return;
    }
    stepInFlight_ = job.StepName();
    if (box_.link.Tracing()) box_.link.Step(stepInFlight_);
    StepOutcome step = job.SendStep();
    switch (step.kind) {
        case StepOutcome::Kind::Sent:
            s.timeoutCounter = profile.budgetTicks;
            s.expectedReplyLength = kAckLength;
            s.awaitingReply = 1;
            return;
        case StepOutcome::Kind::WriteFailed:
            End(MonitorOutcome::WriteFailed,
                Result(Outcome::ProgrammerBroken, {},
                       WhereItFailed(job, "its frame did not go out in full")));
            return;
        case StepOutcome::Kind::Finished:
            s.code = op::kErase;
            s.subStep = 0;
            s.remainingFrames = 0;
            End(MonitorOutcome::Completed, profile.success);
            return;
        case StepOutcome::Kind::Failed:
            if (step.result.where.empty()) step.result.where = WhereItFailed(job, {});
            End(MonitorOutcome::Failed, std::move(step.result));
            return;
    }
}

std::string OperationMonitor::WhereItFailed(const Job& job, const std::string& answer) const {
    std::string where = stepInFlight_.empty() ? std::string(job.Name()) : stepInFlight_;
    if (!answer.empty()) where += ": " + answer;
    where += ".";
    const JobProgress p = job.Progress();
    if (p.total > 0) {
        where += "\n" + std::to_string(p.done) + " of " + std::to_string(p.total) + " " +
                 job.StepUnit() + " were done before it.";
    }
    return where;
}

void OperationMonitor::End(MonitorOutcome outcome, Result result) {
    timers_.Stop(kMonitorTimerId);
    Job& job = *job_;
    job_ = nullptr;
    outcome_ = outcome;
    job.End(std::move(result));
    // The firmware update restarts the box once it has completed.
    if (outcome == MonitorOutcome::Completed) job.SetFollowUp(job.AfterCompletion());
    if (listener_) listener_->JobEnded(job);
}

bool EndPoll(Link& link) {
    return link.Poll(AckPoll(kEndPollBudget)) == ExchangeResult::Ok;
}

}  // namespace pellox
