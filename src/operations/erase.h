// Erase: the button's sequence (the block selection dialog, the RX preparation frames,
// arming the monitor) and the steps the monitor runs, one erase frame per block.
#pragma once

#include <cstdint>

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

// Stores the erase frame of `block` (its index in BlockStart and BlockEnd), or the end
// marker when `endMarker` is set, into `frame` (room for kLongestEraseFrame bytes). Returns
// the frame's length, or 0 when the target group has no erase frame (or, for a block, no
// end marker) or the block lies outside the block table.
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
