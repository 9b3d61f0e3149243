#include "operations/operation_monitor.h"

#include "core/clock.h"
#include "core/hex_string.h"
#include "link/link.h"
#include "session/box_session.h"

namespace pellox {

OperationMonitor::OperationMonitor(BoxSession& box, Ticker& ticker) : box_(box), ticker_(ticker) {}

bool OperationMonitor::Run(Job& job) {
    if (job_) return false;
    job.Reset();
    job_ = &job;
    pacing_ = job.Pacing();
    awaitingReply_ = false;
    ticksLeft_ = 0;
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
    ticker_.Start(pacing_.periodMs);
    return true;
}

bool OperationMonitor::StopAsked(const Job& job) const {
    return job.CancelRequested() || (listener_ && listener_->StopRequested());
}

bool OperationMonitor::AnswerWaiting() const {
    return job_ && awaitingReply_ && box_.link.Queued(kAckLength);
}

void OperationMonitor::WaitForInput(std::chrono::microseconds most) {
    box_.port.WaitForInput(most.count());
}

void OperationMonitor::Tick() {
    if (!job_) return;
    if (awaitingReply_) {
        AnswerPhase(*job_);
    } else {
        SendPhase(*job_);
    }
}

void OperationMonitor::TickThrough() {
    const bool answerPhase = job_ && awaitingReply_;
    Tick();
    if (answerPhase && job_ && !awaitingReply_) Tick();
}

void OperationMonitor::AnswerPhase(Job& job) {
    // An answer is taken only once all its bytes are queued: one that arrives in pieces is
    // taken whole on a later tick, and the ticks that found it incomplete count as misses.
    const int got = box_.link.Queued(kAckLength) ? box_.link.Read(reply_.data(), kAckLength) : 0;
    if (got == kAckLength) {
        if (FullTest(reply_.data(), got, kAckLength)) {
            awaitingReply_ = false;
            job.AcknowledgeStep();
            if (listener_) listener_->JobProgressed(job);
            return;
        }
        const std::string answer = "the Pellox answered " + HexBytes(reply_.data(), kAckLength);
        End(MonitorOutcome::Refused, Result(pacing_.refused, {}, WhereItFailed(job, answer)));
        return;
    }
    // Nothing whole yet: the tick counts against the budget.
    if (--ticksLeft_ > 0) return;
    // What came of the answer is told (and read: the next frame would drop it anyway).
    const int part = box_.link.Read(reply_.data(), kAckLength);
    const std::string answer =
        part > 0
            ? "only " + std::to_string(part) + " of its " + std::to_string(kAckLength) +
                  " answer bytes came: " + HexBytes(reply_.data(), static_cast<std::size_t>(part))
            : "the Pellox did not answer in time";
    End(MonitorOutcome::TimedOut, Result(Outcome::TimeOut, {}, WhereItFailed(job, answer)));
}

void OperationMonitor::SendPhase(Job& job) {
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
            ticksLeft_ = pacing_.budgetTicks;
            awaitingReply_ = true;
            return;
        case StepOutcome::Kind::WriteFailed:
            End(MonitorOutcome::WriteFailed,
                Result(Outcome::ProgrammerBroken, {},
                       WhereItFailed(job, "its frame did not go out in full")));
            return;
        case StepOutcome::Kind::Finished:
            End(MonitorOutcome::Completed, pacing_.completed);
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
    ticker_.Stop();
    Job& job = *job_;
    job_ = nullptr;
    awaitingReply_ = false;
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
