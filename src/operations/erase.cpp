/*
 * Erases the chosen blocks one acknowledged frame at a time. One counter drives the job: SendStep
 * takes the block at that index, AcknowledgeStep moves the counter on, and a count equal to the
 * number of blocks means that the end marker is due, where the family has one. Start must run
 * before the first step, because until then the number of steps is 0 and SendStep reports that
 * nothing is left.
 */
#include "operations/erase.h"

#include <algorithm>

#include "core/hex_string.h"
#include "core/target_groups.h"
#include "link/link.h"
#include "session/box_session.h"
#include "session/family_module.h"

namespace pellox {

uint32_t NameableBlockCount(const SessionSettings& s) {
    const GroupInfo* g = FindGroup(s.TargetGroup);
    // A group that is not found gets the limit of the whole table here; BuildEraseFrame turns such
    // a group away by itself.
    return g ? g->module->nameableBlocks(*g, s) : kMaxBlocks;
}

std::string UnnamableBlockText(const std::string& row) {
    return "Block " + row + " cannot be erased: the erase frames of this target name blocks " +
           "EB0 to EB254 only.";
}

int BuildEraseFrame(const SessionSettings& s, uint16_t block, bool endMarker, uint8_t* frame) {
    const GroupInfo* g = FindGroup(s.TargetGroup);
    if (!g) return 0;
    if (endMarker) {
        return g->module->eraseEndMarker ? g->module->eraseEndMarker(*g, s, frame) : 0;
    }
    // A number the frame cannot carry is never wrapped into another block or the marker.
    if (block >= NameableBlockCount(s) || block >= kMaxBlocks) return 0;
    return g->module->eraseFrame(*g, s, EraseBlock{block, s.BlockStart[block], s.BlockEnd[block]},
                                 frame);
}

EraseJob::EraseJob(BoxSession& box, std::vector<uint16_t> blocks)
    : Job(box), blocks_(std::move(blocks)) {}

JobPacing EraseJob::Pacing() const {
    return {kFastTickPeriodMs, kEraseBudgetTicks, Outcome::EraseCompleted, Outcome::EraseError,
            true};
}

Result EraseJob::Start() {
    acknowledged_ = 0;
    module_ = ModuleOf(box_.settings.TargetGroup);
    // Three blocks and an end marker make 4 steps: counts 0 to 2 pick a block, 3 picks the marker
    // and 4 finishes the job.
    steps_ = blocks_.size() + (module_ && module_->eraseEndMarker ? 1 : 0);
    if (module_ && module_->prepareErase) return module_->prepareErase(box_);
    return Outcome::Ok;
}

bool EraseJob::AtEndMarker() const {
    return acknowledged_ == blocks_.size();
}

StepOutcome EraseJob::SendStep() {
    // Nothing left: the job completes; a stray tick after the completion finds nothing to
    // send either.
    if (acknowledged_ >= steps_) return StepOutcome::Finished();
    // At the marker the count equals the size of the list, so indexing would run past its end. The
    // 0 is only a filler: BuildEraseFrame does not look at the block when the marker is asked for.
    const uint16_t block = AtEndMarker() ? 0 : blocks_[acknowledged_];
    const int length = BuildEraseFrame(box_.settings, block, AtEndMarker(), box_.link.Frame());
    if (length == 0) return StepOutcome::Failed(Outcome::EraseError);
    return box_.link.SendFrame(length) ? StepOutcome::Sent() : StepOutcome::WriteFailed();
}

std::string EraseJob::StepName() const {
    if (acknowledged_ >= steps_) return "Erase end";
    if (AtEndMarker()) return "Erase end marker";
    const unsigned block = blocks_[acknowledged_];
    std::string name = "Erase block " + std::to_string(block) + " (" +
                       std::to_string(acknowledged_ + 1) + " of " + std::to_string(blocks_.size()) +
                       ")";
    // A number outside the block table still gets a name for the trace, only without addresses.
    if (block < box_.settings.BlockStart.size()) {
        name += " at " + HexAddress(box_.settings.BlockStart[block]) + "-" +
                HexAddress(box_.settings.BlockEnd[block]);
    }
    return name;
}

void EraseJob::AcknowledgeStep() {
    ++acknowledged_;
}

JobProgress EraseJob::Progress() const {
    const auto total = static_cast<unsigned>(blocks_.size());
    // The acknowledged marker would make this 4 of 3 blocks, so the count is capped at the total.
    // The bar takes the uncapped count: 2 of 3 blocks at factor 150 already give 100.
    return {std::min<unsigned>(static_cast<unsigned>(acknowledged_), total), total,
            BarPosition(static_cast<unsigned>(acknowledged_), total, kProgressFactor)};
}

std::string EraseJob::StoppedText() const {
    const JobProgress p = Progress();
    return StoppedAfter("Erase", p.done, p.total, "blocks",
                        "the blocks after them were not erased.");
}

}  // namespace pellox
