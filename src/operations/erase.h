// Erase: the frames that erase blocks, and the job that sends them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operations/operation_monitor.h"
#include "session/family_module.h"

namespace pellox {

struct SessionSettings;

// The longest erase frame (RA: two 4-byte addresses).
inline constexpr int kLongestEraseFrame = 12;

// How many blocks, from block 0, the erase frames of the connected target can name (its
// family's module says): kOneByteBlockLimit for the one-byte forms (the RX61x-RX64x group,
// and the RX1xx-RX2xx group when its blocks are listed), otherwise the whole table.
uint32_t NameableBlockCount(const SessionSettings& settings);
// The message that refuses erasing block row `row` (its name as the block dialog shows it).
std::string UnnamableBlockText(const std::string& row);

// Stores the erase frame of `block` (its index in BlockStart and BlockEnd), or the family's
// end marker when `endMarker` is set, into `frame` (room for kLongestEraseFrame bytes).
// Returns the frame's length, or 0 when the target's family sends no end marker, the block
// lies outside the block table, or its number cannot be named.
int BuildEraseFrame(const SessionSettings& settings, uint16_t block, bool endMarker,
                    uint8_t* frame);

// Erase: one frame for each of `blocks` (numbers in the session's block table, in the order
// given), then, where the target's family sends one, its end marker. Before the first block
// the family's preparation runs (RX: the program and erase state, then the erase start).
class EraseJob : public Job {
public:
    EraseJob(BoxSession& box, std::vector<uint16_t> blocks);
    const char* Name() const override { return "Erase"; }
    JobPacing Pacing() const override;
    Result Start() override;
    StepOutcome SendStep() override;
    std::string StepName() const override;
    void AcknowledgeStep() override;
    JobProgress Progress() const override;
    const char* StepUnit() const override { return "blocks"; }
    std::string StoppedText() const override;
    bool DisconnectAfterStop() const override { return true; }

    const std::vector<uint16_t>& Blocks() const { return blocks_; }

private:
    // True for the step after the last block: the family's end marker.
    bool AtEndMarker() const;

    const std::vector<uint16_t> blocks_;
    const FamilyModule* module_ = nullptr;  // of the connected target, from Start
    std::size_t steps_ = 0;                 // the blocks and the end marker
    std::size_t acknowledged_ = 0;          // steps acknowledged; the next step's index
};

}  // namespace pellox
