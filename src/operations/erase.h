// Erase: the frames that erase blocks, and the job that sends them.
#pragma once

#include <cstdint>
#include <string>

#include "operations/operation_monitor.h"
#include "session/family_module.h"
#include "session/operation_state.h"

namespace pellox {

struct SessionSettings;

// Polls (1 ms pause, then one read) for the answer to 0xAA 0x0D before an Erase.
inline constexpr int kEraseProgramStatePolls = 800;
// Pause before the one read of the answer to 0xAA 0x11.
inline constexpr int kEraseStartPauseMs = 100;
// The longest erase frame (RA: two 4-byte addresses).
inline constexpr int kLongestEraseFrame = 12;

// How many blocks, from block 0, the erase frames of the connected target can name (its
// family's module says): kOneByteBlockLimit for the one-byte forms (the RX61x-RX64x group,
// and the RX1xx-RX2xx group when its blocks are listed), otherwise the whole table.
uint32_t NameableBlockCount(const SessionSettings& settings);
// The message that refuses erasing block row `row` (its name as the block dialog shows it).
std::string UnnamableBlockText(const std::string& row);

// Stores the erase frame of `block` (its index in BlockStart and BlockEnd), or the end
// marker when `endMarker` is set, into `frame` (room for kLongestEraseFrame bytes). Returns
// the frame's length, or 0 when the target group has no erase frame (or, for a block, no
// end marker), the block lies outside the block table, or its number cannot be named.
int BuildEraseFrame(const SessionSettings& settings, uint16_t block, bool endMarker,
                    uint8_t* frame);

// Erase: one frame per block of the erase list, then, where the group has one, the end
// marker. Before the first block, the groups with an end marker enter the program and
// erase state (once a connection) and start erasing. The erase list comes from the block
// selection (the dialog, or the command line's list).
class EraseJob : public Job {
public:
    using Job::Job;
    uint8_t Code() const override { return op::kErase; }
    const char* Name() const override { return "Erase"; }
    Result Start() override;
    StepOutcome SendStep() override;
    std::string StepName() const override;
    void AcknowledgeStep() override;
    JobProgress Progress() const override;
    const char* StepUnit() const override { return "blocks"; }
    std::string StoppedText() const override;
    bool DisconnectAfterStop() const override { return true; }
};

}  // namespace pellox
