#include "session/connect.h"

#include "core/target_groups.h"
#include "session/box_session.h"
#include "session/family_module.h"
#include "session/session_settings.h"

namespace pellox {

namespace {

// No sequence runs for codes outside the table; any total keeps the bar's arithmetic
// defined.
constexpr uint32_t kUnknownGroupStepTotal = 4;
// The bar's position after a step: steps × 105 / total.
constexpr uint32_t kConnectProgressFactor = 105;

}  // namespace

uint32_t ConnectStepTotal(const SessionSettings& s) {
    const GroupInfo* g = FindGroup(s.TargetGroup);
    return g ? g->connectSteps : kUnknownGroupStepTotal;
}

ConnectRun::ConnectRun(BoxSession& session, ConnectObserver* observer)
    : session(session), observer_(observer) {
    const uint32_t total = ConnectStepTotal(session.settings);
    total_ = total ? total : 1;
}

bool ConnectRun::Stopping() {
    if (failure.outcome == Outcome::Stopped) return true;
    if (!observer_ || !observer_->StopRequested()) return false;
    failure = Result(Outcome::Stopped, kConnectStoppedText);
    return true;
}

bool ConnectRun::Exchange(int frameLength, const PollPlan& waitFor, Outcome failureOutcome) {
    if (Stopping()) return false;
    return Report(session.link.PolledExchange(frameLength, waitFor), failureOutcome);
}

bool ConnectRun::Report(ExchangeResult result, Outcome failureOutcome) {
    // A stop asked for during an exchange the sequence ran itself ends the Connect after it.
    Result r = ExchangeOutcome(result, failureOutcome);
    if (r.outcome == Outcome::Ok && Stopping()) return false;
    if (r.outcome == Outcome::Ok) return true;
    failure = std::move(r);
    return false;
}

void ConnectRun::Fail(Outcome outcome) {
    failure = outcome;
}

void ConnectRun::AdvanceProgress() {
    ++steps_;
    const auto position = static_cast<int>(steps_ * kConnectProgressFactor / total_);
    NameStep();
    if (observer_) observer_->Progressed(position);
}

void ConnectRun::SilentStep() {
    ++steps_;
    NameStep();
}

void ConnectRun::NameStep() {
    // The step under way is the one after those counted.
    if (session.link.Tracing()) session.link.Step("Connect step " + std::to_string(steps_ + 1));
}

void ConnectRun::Finish() {
    session.settings.TargetConnected = true;
}

ConnectResult Connect(BoxSession& box, ConnectObserver* observer) {
    SessionSettings& s = box.settings;
    if (observer) observer->Progressed(0);

    ConnectRun run(box, observer);
    run.NameStep();
    const uint8_t supply[] = {s.PowerOutput};
    if (!run.Exchange(box.link.StoreCommand(cmd::kTargetPower, 1, supply), AckPoll(kSupplyPolls),
                      Outcome::ConnectError)) {
        return {run.failure, {}};
    }
    if (s.PowerOutput != kPowerOutputOff) box.pauser.PauseMs(kSupplySettleMs);
    run.AdvanceProgress();

    const GroupInfo* g = FindGroup(s.TargetGroup);
    if (!g) {
        // No sequence at all for a code outside the table.
        return {Outcome::GroupNotSupported, {}};
    }
    if (!g->module->connect(*g, run)) return {run.failure, {}};
    return {Outcome::Ok, run.MCUInfo};
}

Result Disconnect(BoxSession& box) {
    box.link.Step("Disconnect");
    box.settings.ResetOnDisconnect();

    const uint8_t off[] = {kPowerOutputOff};
    return ExchangeOutcome(
        box.link.DelayedExchange(box.link.StoreCommand(cmd::kTargetPower, 1, off),
                                 kSupplyOffReplyPauseMs, kAckLength, kStatusDone),
        Outcome::ConnectError);
}

}  // namespace pellox
