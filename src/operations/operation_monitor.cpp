#include "operations/operation_monitor.h"

#include "core/clock.h"
#include "core/window_model.h"
#include "link/link.h"
#include "session/session_context.h"

namespace pellox {

namespace {

constexpr std::array<OperationProfile, 4> kProfiles{{
    {kFastTickPeriodMs, kEraseBudgetTicks, "Erase successfully completed.", "Erase error!", true},
    {kFastTickPeriodMs, kWriteBudgetTicks, "Write successfully completed.", "Write error!", true},
    {kSlowTickPeriodMs, kLoadBudgetTicks, "Load successfully completed.", "Load error!", false},
    {kSlowTickPeriodMs, kFirmwareBudgetTicks, "Load successfully completed.", "Frimware error!",
     false},
}};

}  // namespace

const OperationProfile* ProfileOf(uint8_t operationCode) {
    return operationCode < kProfiles.size() ? &kProfiles[operationCode] : nullptr;
}

OperationMonitor::OperationMonitor(SessionContext& app, TimerService& timers)
    : app_(app), timers_(timers) {}

void OperationMonitor::Attach(uint8_t operationCode, MonitoredOperation& operation) {
    if (operationCode < operations_.size()) operations_[operationCode] = &operation;
}

void OperationMonitor::ShowOperationLayout() {
    pellox::ShowOperationLayout(app_.window, app_.settings.TargetConnected);
}

void OperationMonitor::Arm() {
    const OperationProfile* profile = ProfileOf(app_.operation.code);
    if (!profile) return;
    app_.operation.awaitingReply = 0;
    running_ = true;
    outcome_ = MonitorOutcome::Running;
    timers_.Start(kMonitorTimerId, profile->periodMs);
}

bool OperationMonitor::AnswerWaiting() const {
    const OperationState& s = app_.operation;
    return running_ && s.awaitingReply == 1 &&
           app_.port.BytesWaiting() >= static_cast<int>(s.expectedReplyLength);
}

void OperationMonitor::WaitForInput(std::chrono::microseconds most) {
    app_.port.WaitForInput(most.count());
}

void OperationMonitor::Tick(int timerId) {
    if (timerId != kMonitorTimerId || !running_) return;
    const uint8_t code = app_.operation.code;
    const OperationProfile* profile = ProfileOf(code);
    MonitoredOperation* operation = profile ? operations_[code] : nullptr;
    if (!operation) return;
    if (app_.operation.awaitingReply == 1) {
        AnswerPhase(*profile, *operation);
    } else {
        SendPhase(*profile, *operation);
    }
}

void OperationMonitor::TickThrough(int timerId) {
    const bool answerPhase = running_ && app_.operation.awaitingReply == 1;
    Tick(timerId);
    if (answerPhase && running_ && app_.operation.awaitingReply == 0) Tick(timerId);
}

void OperationMonitor::AnswerPhase(const OperationProfile& profile, MonitoredOperation& operation) {
    OperationState& s = app_.operation;
    // The reply buffer holds kAckLength bytes; a longer expected length is never read.
    int wanted = s.expectedReplyLength < reply_.size() ? s.expectedReplyLength
                                                       : static_cast<int>(reply_.size());
    // An answer is taken only once all its bytes are queued: one that arrives in pieces is
    // taken whole on a later tick, and the ticks that found it incomplete count as misses.
    int got = app_.port.BytesWaiting() >= wanted ? app_.port.Read(reply_.data(), wanted) : 0;
    if (got == kAckLength) {
        if (FullTest(reply_.data(), got, kAckLength)) {
            s.awaitingReply = 0;
            operation.AcknowledgeStep();
            return;
        }
        StopTimer();
        outcome_ = MonitorOutcome::Refused;
        app_.messages.Show(Error(profile.errorText, Icon::None));
        ShowOperationFailed(app_.window);
        return;
    }
    // Nothing whole yet: the tick counts against the budget.
    if (--s.timeoutCounter > 0) return;
    StopTimer();
    outcome_ = MonitorOutcome::TimedOut;
    app_.messages.Show(Error(kTimeOutText));
    if (profile.resetBarOnTimeOut) ShowOperationFailed(app_.window);
}

void OperationMonitor::SendPhase(const OperationProfile& profile, MonitoredOperation& operation) {
    OperationState& s = app_.operation;
    StepOutcome step = operation.SendStep();
    switch (step.kind) {
        case StepOutcome::Kind::Sent:
            s.timeoutCounter = profile.budgetTicks;
            s.expectedReplyLength = kAckLength;
            s.awaitingReply = 1;
            return;
        case StepOutcome::Kind::WriteFailed:
            StopTimer();
            outcome_ = MonitorOutcome::WriteFailed;
            app_.messages.Show(Error(kProgrammerBrokenText));
            return;
        case StepOutcome::Kind::Finished:
            Complete(profile);
            operation.Completed();
            return;
        case StepOutcome::Kind::Failed:
            StopTimer();
            outcome_ = MonitorOutcome::Failed;
            app_.messages.Show(step.message);
            return;
    }
}

void OperationMonitor::StopTimer() {
    timers_.Stop(kMonitorTimerId);
    running_ = false;
}

void OperationMonitor::Complete(const OperationProfile& profile) {
    StopTimer();
    OperationState& s = app_.operation;
    s.code = op::kErase;
    s.subStep = 0;
    s.remainingFrames = 0;
    outcome_ = MonitorOutcome::Completed;
    app_.messages.Show(Info(profile.successText, Icon::None));
    ShowOperationCompleted(app_.window, app_.settings.TargetConnected);
}

bool EndPoll(Link& link) {
    return link.Poll(AckPoll(kEndPollBudget)) == ExchangeResult::Ok;
}

bool OperationMonitor::EndPoll() {
    return pellox::EndPoll(app_.link);
}

}  // namespace pellox
