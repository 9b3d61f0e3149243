#include "operations/erase.h"

#include "core/application.h"
#include "operations/block_selection.h"

namespace pellox {

namespace {

constexpr uint8_t kBlockNumberEndMarker = 0xFF;
constexpr uint32_t kAddressEndMarker = 0xFFFFFFFF;
constexpr uint8_t kRL78EraseOption = 0x01;

void Head(uint8_t* frame, uint8_t code, uint16_t count) {
    frame[0] = kCommandMark;
    frame[1] = code;
    PutLE16(frame + 2, count);
}

}  // namespace

bool EraseHasEndMarker(uint8_t targetGroup) {
    return targetGroup == group::kRX1xx || targetGroup == group::kRX61x;
}

int BuildEraseFrame(const SessionSettings& s, uint16_t block, bool endMarker, uint8_t* frame) {
    const bool inTable = block < kMaxBlocks;
    const uint32_t start = inTable ? s.BlockStart[block] : 0;
    const uint32_t end = inTable ? s.BlockEnd[block] : 0;
    if (!inTable && !endMarker) return 0;
    const uint8_t g = s.TargetGroup;
    if (g == group::kRX65x) {
        Head(frame, cmd::kRX65xEraseBlock, 4);
        PutLE32(frame + 4, start);
        frame[8] = kRX65xEraseFrameTail;
        return 9;
    }
    if (g == group::kRX61x) {
        Head(frame, cmd::kRXEraseBlock, 1);
        frame[4] = endMarker ? kBlockNumberEndMarker : static_cast<uint8_t>(block);
        frame[5] = s.BlockUnit;
        return 6;
    }
    if (g == group::kRX1xx && s.RXBlockInfoForm == kRXBlockInfoUniform) {
        Head(frame, cmd::kRXEraseBlock, 4);
        PutLE32(frame + 4, endMarker ? kAddressEndMarker : start);
        return 8;
    }
    if (g == group::kRX1xx) {
        Head(frame, cmd::kRXEraseBlock, 1);
        frame[4] = endMarker ? kBlockNumberEndMarker : static_cast<uint8_t>(block);
        return 5;
    }
    if (!inTable) return 0;  // only the RX groups above have an end marker
    if (s.TargetFamily == family::kRA) {
        Head(frame, cmd::kRAEraseBlock, 8);
        PutLE32(frame + 4, start);
        PutLE32(frame + 8, end);
        return 12;
    }
    if (g == group::kRL78 || g == group::kRL78G10) {
        // RL78G10 frames carry the block's start address like RL78 ones, so that each
        // frame names the block chosen (block 0 gives 00 00 00 as before); the last byte
        // is the block unit (1) instead of the fixed option byte.
        Head(frame, cmd::kRL78EraseBlock, 3);
        frame[4] = static_cast<uint8_t>(start);
        frame[5] = static_cast<uint8_t>(start >> 8);
        frame[6] = static_cast<uint8_t>(start >> 16);
        frame[7] = g == group::kRL78 ? kRL78EraseOption : s.BlockUnit;
        return 8;
    }
    return 0;
}

StepOutcome EraseOperation::SendStep() {
    OperationState& s = app_.operation;
    const uint16_t remaining = s.eraseRemaining;
    // Nothing left: the operation completes. The count stays at 0 rather than wrapping,
    // so a stray tick after the completion finds nothing to send either.
    if (remaining == 0) return StepOutcome::Finished();
    s.eraseRemaining = remaining - 1;
    const bool endMarker = EraseHasEndMarker(app_.settings.TargetGroup) && s.eraseRemaining == 0;
    uint16_t block = 0;
    if (!endMarker) {
        if (s.eraseStepIndex >= s.eraseList.size())
            return StepOutcome::Failed(Error("Erase error!", Icon::None));
        block = s.eraseList[s.eraseStepIndex];
    }
    int length = BuildEraseFrame(app_.settings, block, endMarker, app_.link.Frame());
    if (length == 0) return StepOutcome::Failed(Error("Erase error!", Icon::None));
    return app_.link.SendFrame(length) ? StepOutcome::Sent() : StepOutcome::WriteFailed();
}

void EraseOperation::AcknowledgeStep() {
    OperationState& s = app_.operation;
    ++s.eraseStepIndex;
    const uint32_t total = s.eraseStepTotal ? s.eraseStepTotal : 1;
    s.progressPosition = static_cast<uint16_t>(s.eraseStepIndex * kProgressFactor / total);
    app_.window.SetProgress(s.progressPosition);
}

void StartErase(Application& app, OperationMonitor& monitor, BlockSelector& selector) {
    OperationState& s = app.operation;
    {
        BlockSelection selection(app.settings, s);
        if (!selector.Run(selection)) return;
    }
    if (s.eraseRemaining == 0) return;
    monitor.ShowOperationLayout();
    s.eraseStepIndex = 0;
    s.code = op::kErase;
    if (EraseHasEndMarker(app.settings.TargetGroup)) {
        ++s.eraseRemaining;  // the end-marker step
        if (app.settings.ProgramStateEntered == 0) {
            const PollSpec waitFor{
                kAckLength, kStatusDone, kEraseProgramStatePolls, PollOrder::PauseFirst, {}};
            ExchangeResult r =
                app.link.PolledExchange(app.link.StoreCommand(cmd::kRXProgramEraseState), waitFor);
            if (r == ExchangeResult::WriteFailed) {
                app.messages.Show(Error(kProgrammerBrokenText));
                return;
            }
            if (r != ExchangeResult::Ok) {
                app.messages.Show(Info(kConnectAbnormalText));
                return;
            }
            app.settings.ProgramStateEntered = 1;
        }
        ExchangeResult r = app.link.DelayedExchange(app.link.StoreCommand(cmd::kEraseStart),
                                                    kEraseStartPauseMs, kAckLength, kStatusDone);
        if (r == ExchangeResult::WriteFailed) {
            app.messages.Show(Error(kProgrammerBrokenText));
            return;
        }
        if (r != ExchangeResult::Ok) {
            app.messages.Show(Info(kConnectAbnormalText));
            return;
        }
    }
    monitor.Arm();
}

}  // namespace pellox
