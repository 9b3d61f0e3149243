#include "operations/erase.h"

#include <algorithm>

#include "core/hex_string.h"
#include "core/target_groups.h"
#include "link/link.h"
#include "operations/box.h"
#include "session/family_module.h"

namespace pellox {

uint32_t NameableBlockCount(const SessionSettings& s) {
    const GroupInfo* g = FindGroup(s.TargetGroup);
    return g ? g->module->nameableBlocks(*g, s) : kMaxBlocks;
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
    return g->module->eraseFrame(*g, s, EraseBlock{block, endMarker, inTable, start, end}, frame);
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

std::string EraseJob::StepName() const {
    const OperationState& s = box_.operation;
    if (s.eraseRemaining == 0) return "Erase end";
    if (GroupHasEndMarker(box_.settings.TargetGroup) && s.eraseRemaining == 1)
        return "Erase end marker";
    const unsigned block =
        s.eraseStepIndex < s.eraseList.size() ? s.eraseList[s.eraseStepIndex] : 0;
    std::string name = "Erase block " + std::to_string(block) + " (" +
                       std::to_string(s.eraseStepIndex + 1) + " of " +
                       std::to_string(s.eraseStepTotal) + ")";
    if (block < box_.settings.BlockStart.size()) {
        name += " at " + HexAddress(box_.settings.BlockStart[block]) + "-" +
                HexAddress(box_.settings.BlockEnd[block]);
    }
    return name;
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
