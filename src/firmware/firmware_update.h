// The box's firmware update: the Firmware button (a raw *.bin file, the start command
// 0x23) and the steps the operation monitor runs for it: the title record, the file page
// by page, the closing command 0x25 and, once the update has completed, the restart 0x26.
#pragma once

#include <cstdint>

#include "operations/operation_monitor.h"

namespace pellox {

class ImageChooser;
class OperationContext;
struct ProgramImage;

// Told after a completed update when the box does not acknowledge its restart.
inline constexpr const char* kResetGuiText = "Reset The Pellox GUI!";

// The title record (sub-step 0) into `frame`; returns its length, 264.
int BuildFirmwareTitleRecord(const ProgramImage& image, uint8_t* frame);
// The record of firmware page `page` into `frame`; returns 264, or 0 for a page outside
// the image buffer.
int BuildFirmwarePageRecord(const ProgramImage& image, uint32_t page, uint8_t* frame);

// The monitor's steps of operation code 3.
class FirmwareUpdateOperation final : public MonitoredOperation {
public:
    explicit FirmwareUpdateOperation(OperationContext& app) : app_(app) {}
    StepOutcome SendStep() override;
    void AcknowledgeStep() override;
    // The restart of the box after the completion.
    void Completed() override;

private:
    OperationContext& app_;
};

// The Firmware button: chooses and reads the file, prepares the window and the counters,
// has the box accept new firmware and arms the monitor.
void StartFirmwareUpdate(OperationContext& app, OperationMonitor& monitor, ImageChooser& chooser);

}  // namespace pellox
