#include "session/connect.h"

#include "core/messages.h"
#include "core/target_groups.h"
#include "session/connect_areas.h"
#include "session/connect_rl78.h"
#include "session/operation_state.h"
#include "session/session_context.h"
#include "session/session_settings.h"
#include "session/wizard_runner.h"

namespace pellox {

namespace {

// No sequence runs for codes outside the table; any total keeps the bar's arithmetic
// defined.
constexpr uint32_t kUnknownGroupStepTotal = 4;

// The sequence of `sequence`; false after its message.
bool RunSequence(ConnectSequence sequence, ConnectRun& run) {
    switch (sequence) {
        case ConnectSequence::RL78:
            return RunRL78Sequence(run);
        case ConnectSequence::RL78G10:
            return RunRL78G10Sequence(run);
        case ConnectSequence::RX65x:
            return RunRX65xSequence(run);
        case ConnectSequence::RA:
            return RunRASequence(run);
        case ConnectSequence::RX1xx:
            // The RX1xx-RX2xx and RX61x-RX64x sequence is not part of this program yet.
            break;
    }
    run.Fail(kGroupNotSupportedText);
    return false;
}

}  // namespace

uint32_t ConnectStepTotal(const SessionSettings& s) {
    const GroupInfo* g = FindGroup(s.TargetGroup);
    return g ? g->connectSteps : kUnknownGroupStepTotal;
}

bool ConnectRun::Exchange(int frameLength, const PollSpec& waitFor, const char* failure) {
    return ReportExchange(session.link.PolledExchange(frameLength, waitFor), failure,
                          session.messages);
}

void ConnectRun::Fail(const char* text) {
    session.messages.Show(Info(text));
}

void ConnectRun::AdvanceProgress() {
    AdvanceConnectProgress(session.operation, session.window);
}

void ConnectRun::SilentStep() {
    ++session.operation.connectStep;
}

void ConnectRun::Finish() {
    session.settings.TargetConnected = 1;
    ShowConnected(session.window, MCUInfo);
}

ConnectOutcome ClickConnectButton(SessionContext& session, WizardRunner& wizard) {
    if (session.window.connectText == kConnectText) return Connect(session, wizard);
    Disconnect(session);
    return ConnectOutcome::Disconnected;
}

ConnectOutcome Connect(SessionContext& session, WizardRunner& wizard) {
    WindowModel& w = session.window;
    SessionSettings& s = session.settings;
    w.connectText = kDisconnectText;
    w.Changed();

    if (!wizard.Run(s)) {
        // The window's wizard always ends with OK; a runner that refuses its input (the
        // command line) leaves the session untouched and the button as it was.
        w.connectText = kConnectText;
        w.Changed();
        return ConnectOutcome::NotStarted;
    }

    w.progress.visible = true;
    w.progress.enabled = true;
    session.operation.connectStep = 0;
    session.operation.code = op::kConnect;
    session.operation.connectTotal = ConnectStepTotal(s);
    session.operation.progressPosition = 0;
    w.SetProgress(0);

    ConnectRun run(session);
    const uint8_t supply[] = {s.PowerOutput};
    if (!run.Exchange(session.link.StoreCommand(cmd::kTargetPower, 1, supply),
                      AckPoll(kSupplyPolls), kConnectErrorText))
        return ConnectOutcome::Failed;
    if (s.PowerOutput != kPowerOutputOff) session.pauser.PauseMs(kSupplySettleMs);
    run.AdvanceProgress();

    const GroupInfo* g = FindGroup(s.TargetGroup);
    if (!g) {
        // No sequence at all for a code outside the table.
        run.Fail(kGroupNotSupportedText);
        return ConnectOutcome::Failed;
    }
    return RunSequence(g->connect, run) ? ConnectOutcome::Connected : ConnectOutcome::Failed;
}

void Disconnect(SessionContext& session) {
    ShowDisconnected(session.window);

    session.settings.ResetOnDisconnect();
    session.operation.code = op::kErase;  // operation code 0
    session.operation.remainingFrames = 0;

    const uint8_t off[] = {kPowerOutputOff};
    ReportExchange(
        session.link.DelayedExchange(session.link.StoreCommand(cmd::kTargetPower, 1, off),
                                     kSupplyOffReplyPauseMs, kAckLength, kStatusDone),
        kConnectErrorText, session.messages);
}

}  // namespace pellox
