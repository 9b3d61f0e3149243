// Erase: the button's sequence (the block selection dialog, the RX preparation frames,
// arming the monitor) and the steps the monitor runs, one erase frame per block.
#pragma once

#include <cstdint>

#include "operations/operation_monitor.h"

namespace pellox {

class Application;
class BlockSelector;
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

// True for the groups whose erase list ends with an end-marker frame (RX1xx-RX2xx and
// RX61x-RX64x); their Erase also runs the preparation frames.
bool EraseHasEndMarker(uint8_t targetGroup);

// Stores the erase frame of `block` (its index in BlockStart and BlockEnd), or the end
// marker when `endMarker` is set, into `frame` (room for kLongestEraseFrame bytes). Returns
// the frame's length, or 0 when the target group has no erase frame or the block lies
// outside the block table.
int BuildEraseFrame(const SessionSettings& settings, uint16_t block, bool endMarker,
                    uint8_t* frame);

// The monitor's steps of operation code 0.
class EraseOperation final : public MonitoredOperation {
public:
    explicit EraseOperation(Application& app) : app_(app) {}
    StepOutcome SendStep() override;
    void AcknowledgeStep() override;

private:
    Application& app_;
};

// The Erase button: runs the block selection dialog, prepares the erase state and the
// window, runs the RX preparation where the group needs it and arms the monitor.
void StartErase(Application& app, OperationMonitor& monitor, BlockSelector& selector);

}  // namespace pellox
