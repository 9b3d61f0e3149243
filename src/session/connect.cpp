#include "session/connect.h"

#include "core/application.h"
#include "core/messages.h"
#include "operations/operation_monitor.h"
#include "operations/operation_state.h"
#include "session/connect_rl78.h"
#include "session/session_settings.h"
#include "session/wizard_runner.h"

namespace pellox {

namespace {

constexpr uint32_t kRL78StepTotal = 4;
constexpr uint32_t kRX1xxStepTotal = 14;  // RX1xx-RX2xx and RX61x-RX64x
constexpr uint32_t kRX65xStepTotal = 11;
constexpr uint32_t kRAStepTotal = 6;

void ShowProgramBroken(MessageSink& messages) {
    messages.Show(Error(kProgrammerBrokenText));
}

}  // namespace

uint32_t ConnectStepTotal(const SessionSettings& s) {
    switch (s.TargetGroup) {
        case group::kRL78:
        case group::kRL78G10:
            return kRL78StepTotal;
        case group::kRX1xx:
        case group::kRX61x:
            return kRX1xxStepTotal;
        case group::kRX65x:
            return kRX65xStepTotal;
        default:
            break;
    }
    if (s.TargetFamily == family::kRA) return kRAStepTotal;
    // No sequence runs for other codes; any total keeps the bar's arithmetic defined.
    return kRL78StepTotal;
}

bool ConnectRun::Exchange(int frameLength, const PollSpec& waitFor, const char* failure) {
    switch (app.link.PolledExchange(frameLength, waitFor)) {
        case ExchangeResult::Ok:
            return true;
        case ExchangeResult::WriteFailed:
            ShowProgramBroken(app.messages);
            return false;
        case ExchangeResult::NoReply:
        case ExchangeResult::Refused:
            break;
    }
    Fail(failure);
    return false;
}

void ConnectRun::Fail(const char* text) {
    app.messages.Show(Info(text));
}

void ConnectRun::AdvanceProgress() {
    AdvanceConnectProgress(app.operation, app.window);
}

void ConnectRun::SilentStep() {
    ++app.operation.connectStep;
}

void ConnectRun::Finish() {
    WindowModel& w = app.window;
    w.statusText = MCUInfo;
    w.statusVisible = true;
    w.erase.enabled = true;
    w.write.enabled = true;
    w.firmware.visible = false;
    w.progress.visible = false;
    w.progress.enabled = false;
    app.settings.TargetConnected = 1;
    w.Changed();
}

ConnectOutcome ClickConnectButton(Application& app, WizardRunner& wizard) {
    if (app.window.connectText == kConnectText) return Connect(app, wizard);
    Disconnect(app);
    return ConnectOutcome::Disconnected;
}

ConnectOutcome Connect(Application& app, WizardRunner& wizard) {
    WindowModel& w = app.window;
    SessionSettings& s = app.settings;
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
    app.operation.connectStep = 0;
    app.operation.code = op::kConnect;
    app.operation.connectTotal = ConnectStepTotal(s);
    app.operation.progressPosition = 0;
    w.SetProgress(0);

    ConnectRun run(app);
    const uint8_t supply[] = {s.PowerOutput};
    if (!run.Exchange(app.link.StoreCommand(cmd::kTargetPower, 1, supply),
                      {kAckLength, kStatusDone, kSupplyPolls, PollOrder::PauseFirst, {}},
                      kConnectErrorText))
        return ConnectOutcome::Failed;
    if (s.PowerOutput != kPowerOutputOff) app.pauser.PauseMs(kSupplySettleMs);
    run.AdvanceProgress();

    bool connected = false;
    switch (s.TargetGroup) {
        case group::kRL78:
            connected = RunRL78Sequence(run);
            break;
        case group::kRL78G10:
            connected = RunRL78G10Sequence(run);
            break;
        case group::kRX1xx:
        case group::kRX61x:
            // The RX1xx-RX2xx and RX61x-RX64x sequence is not part of this program yet.
            run.Fail(kGroupNotSupportedText);
            break;
        case group::kRX65x:
            // Nor is the RX65x-RX72x sequence.
            run.Fail(kGroupNotSupportedText);
            break;
        default:
            // The RA groups (family 2) will run the RA sequence here; no other code has a
            // sequence at all.
            run.Fail(kGroupNotSupportedText);
            break;
    }
    return connected ? ConnectOutcome::Connected : ConnectOutcome::Failed;
}

void Disconnect(Application& app) {
    WindowModel& w = app.window;
    w.connectText = kConnectText;
    w.statusVisible = false;
    w.erase.enabled = false;
    w.write.enabled = false;
    w.load.enabled = true;
    w.firmware.visible = true;
    w.progress.visible = false;
    w.progress.enabled = false;
    w.Changed();

    app.settings.ResetOnDisconnect();
    app.operation.code = op::kErase;  // operation code 0
    app.operation.remainingFrames = 0;

    const uint8_t off[] = {kPowerOutputOff};
    switch (app.link.DelayedExchange(app.link.StoreCommand(cmd::kTargetPower, 1, off),
                                     kSupplyOffReplyPauseMs, kAckLength, kStatusDone)) {
        case ExchangeResult::Ok:
            break;
        case ExchangeResult::WriteFailed:
            ShowProgramBroken(app.messages);
            break;
        case ExchangeResult::NoReply:
        case ExchangeResult::Refused:
            app.messages.Show(Info(kConnectErrorText));
            break;
    }
}

}  // namespace pellox
