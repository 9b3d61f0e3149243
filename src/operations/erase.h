// Erase: the button's sequence (the block selection dialog, the RX preparation frames,
// arming the monitor) and the steps the monitor runs, one erase frame per block.
#pragma once

#include <cstdint>
#include <string>

#include "operations/operation_monitor.h"

namespace pellox {

class BlockSelector;
class SessionContext;
struct SessionSettings;

// Polls (1 ms pause, then one read) for the answer to 0xAA 0x0D before an Erase.
inline constexpr int kEraseProgramStatePolls = 800;
// Pause before the one read of the answer to 0xAA 0x11.
inline constexpr int kEraseStartPauseMs = 100;
// Byte 8 of the RX65x-RX72x erase frame, which the 16-bit count does not cover. The frame
// is 9 bytes long; this byte is sent as a defined value, never whatever the frame buffer
// held before.
inline constexpr uint8_t kRX65xEraseFrameTail = 0x00;
// The longest erase frame (RA: two 4-byte addresses).
inline constexpr int kLongestEraseFrame = 12;

// The erase frames of the RX61x-RX64x group, and of the RX1xx-RX2xx group when its blocks
// are listed, name a block by one byte whose value 0xFF is the end marker: blocks 0 to 254
// only. Blocks from this number on cannot be erased on such a target.
inline constexpr uint32_t kOneByteBlockLimit = 0xFF;
// How many blocks, from block 0, the erase frames of the connected target can name:
// kOneByteBlockLimit for the one-byte forms, otherwise the whole table.
uint32_t NameableBlockCount(const SessionSettings& settings);
// The message that refuses erasing block row `row` (its name as the block dialog shows it).
std::string UnnamableBlockText(const std::string& row);

// Stores the erase frame of `block` (its index in BlockStart and BlockEnd), or the end
// marker when `endMarker` is set, into `frame` (room for kLongestEraseFrame bytes). Returns
// the frame's length, or 0 when the target group has no erase frame (or, for a block, no
// end marker), the block lies outside the block table, or its number cannot be named.
int BuildEraseFrame(const SessionSettings& settings, uint16_t block, bool endMarker,
                    uint8_t* frame);

// The monitor's steps of operation code 0.
class EraseOperation final : public MonitoredOperation {
public:
    explicit EraseOperation(SessionContext& app) : app_(app) {}
    StepOutcome SendStep() override;
    void AcknowledgeStep() override;

private:
    SessionContext& app_;
};

// The Erase button: runs the block selection dialog, prepares the erase state and the
// window, runs the preparation frames where the group has an end marker and arms the
// monitor.
void StartErase(SessionContext& app, OperationMonitor& monitor, BlockSelector& selector);

}  // namespace pellox
