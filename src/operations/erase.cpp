#include "operations/erase.h"

#include <algorithm>

#include "core/target_groups.h"
#include "link/link.h"
#include "operations/box.h"

namespace pellox {

namespace {

constexpr uint8_t kBlockNumberEndMarker = 0xFF;
constexpr uint32_t kAddressEndMarker = 0xFFFFFFFF;
constexpr uint8_t kRL78EraseOption = 0x01;

}  // namespace

uint32_t NameableBlockCount(const SessionSettings& s) {
    const GroupInfo* g = FindGroup(s.TargetGroup);
    if (!g) return kMaxBlocks;
    const bool oneByte = g->erase == EraseForm::RX61x ||
                         (g->erase == EraseForm::RX1xx && s.RXBlockInfoForm != kRXBlockInfoUniform);
    return oneByte ? kOneByteBlockLimit : kMaxBlocks;
}

std::string UnnamableBlockText(const std::string& row) {
    return "Block " + row + " cannot be erased: the erase frames of this target name blocks " +
           "EB0 to EB254 only.";
}

int BuildEraseFrame(const SessionSettings& s, uint16_t block, bool endMarker, uint8_t* frame) {
    // A number the frame cannot carry is never wrapped into another block or the marker.
    if (!endMarker && block >= NameableBlockCount(s)) return 0;
    const bool inTable = block < kMaxBlocks;
    const uint32_t start = inTable ? s.BlockStart[block] : 0;
    const uint32_t end = inTable ? s.BlockEnd[block] : 0;
    if (!inTable && !endMarker) return 0;
    const GroupInfo* g = FindGroup(s.TargetGroup);
    if (!g) return 0;
    switch (g->erase) {
        case EraseForm::RX65x:
            StoreFrameHead(frame, cmd::kRX65xEraseBlock, 4);
            PutLE32(frame + 4, start);
            frame[8] = kRX65xEraseFrameTail;
            return 9;
        case EraseForm::RX61x:
            StoreFrameHead(frame, cmd::kRXEraseBlock, 1);
            frame[4] = endMarker ? kBlockNumberEndMarker : static_cast<uint8_t>(block);
            frame[5] = s.BlockUnit;
            return 6;
        case EraseForm::RX1xx:
            if (s.RXBlockInfoForm == kRXBlockInfoUniform) {
                StoreFrameHead(frame, cmd::kRXEraseBlock, 4);
                PutLE32(frame + 4, endMarker ? kAddressEndMarker : start);
                return 8;
            }
            StoreFrameHead(frame, cmd::kRXEraseBlock, 1);
            frame[4] = endMarker ? kBlockNumberEndMarker : static_cast<uint8_t>(block);
            return 5;
        case EraseForm::RA:
            if (!inTable) return 0;  // no end marker
            StoreFrameHead(frame, cmd::kRAEraseBlock, 8);
            PutLE32(frame + 4, start);
            PutLE32(frame + 8, end);
            return 12;
        case EraseForm::RL78:
        case EraseForm::RL78G10:
            if (!inTable) return 0;  // no end marker
            // RL78G10 frames carry the block's start address like RL78 ones, so that each
            // frame names the block chosen (block 0 gives 00 00 00 as before); the last byte
            // is the block unit (1) instead of the fixed option byte.
            StoreFrameHead(frame, cmd::kRL78EraseBlock, 3);
            frame[4] = static_cast<uint8_t>(start);
            frame[5] = static_cast<uint8_t>(start >> 8);
            frame[6] = static_cast<uint8_t>(start >> 16);
            frame[7] = g->erase == EraseForm::RL78 ? kRL78EraseOption : s.BlockUnit;
            return 8;
    }
    return 0;
}

Result EraseJob::Start() {
    OperationState& s = box_.operation;
    s.eraseStepIndex = 0;
    s.code = op::kErase;
    if (!GroupHasEndMarker(box_.settings.TargetGroup)) return Outcome::Ok;
    ++s.eraseRemaining;  // the end-marker step
    if (Result entered = EnterProgramEraseState(box_, kEraseProgramStatePolls);
        !entered.Succeeded()) {
        return entered;
    }
    return ExchangeOutcome(box_.link.DelayedExchange(box_.link.StoreCommand(cmd::kEraseStart),
                                                     kEraseStartPauseMs, kAckLength, kStatusDone),
                           Outcome::ConnectAbnormal);
}

StepOutcome EraseJob::SendStep() {
    OperationState& s = box_.operation;
    const uint16_t remaining = s.eraseRemaining;
    // Nothing left: the job completes. The count stays at 0 rather than wrapping, so a
    // stray tick after the completion finds nothing to send either.
    if (remaining == 0) return StepOutcome::Finished();
    s.eraseRemaining = remaining - 1;
    const bool endMarker = GroupHasEndMarker(box_.settings.TargetGroup) && s.eraseRemaining == 0;
    uint16_t block = 0;
    if (!endMarker) {
        if (s.eraseStepIndex >= s.eraseList.size()) return StepOutcome::Failed(Outcome::EraseError);
        block = s.eraseList[s.eraseStepIndex];
    }
    int length = BuildEraseFrame(box_.settings, block, endMarker, box_.link.Frame());
    if (length == 0) return StepOutcome::Failed(Outcome::EraseError);
    return box_.link.SendFrame(length) ? StepOutcome::Sent() : StepOutcome::WriteFailed();
}

void EraseJob::AcknowledgeStep() {
    OperationState& s = box_.operation;
    ++s.eraseStepIndex;
    const uint32_t total = s.eraseStepTotal ? s.eraseStepTotal : 1;
    s.progressPosition = static_cast<uint16_t>(s.eraseStepIndex * kProgressFactor / total);
}

JobProgress EraseJob::Progress() const {
    const OperationState& s = box_.operation;
    const unsigned total = s.eraseStepTotal;
    return {std::min<unsigned>(s.eraseStepIndex, total), total, s.progressPosition};
}

std::string EraseJob::StoppedText() const {
    const JobProgress p = Progress();
    return StoppedAfter("Erase", p.done, p.total, "blocks",
                        "the blocks after them were not erased.");
}

}  // namespace pellox
