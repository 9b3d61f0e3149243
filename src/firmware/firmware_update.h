// The box's firmware update: the Firmware button (a raw *.bin file, the start command
// 0x23) and the steps the operation monitor runs for it: the title record, the file page
// by page, the closing command 0x25 and, once the update has completed, the restart 0x26.
#pragma once

#include <cstdint>
#include <optional>

#include "core/messages.h"
#include "link/frames.h"
#include "operations/operation_monitor.h"

namespace pellox {

class ImageChooser;
class OperationContext;
struct ProgramImage;

// Told after a completed update when the box does not acknowledge its restart.
inline constexpr const char* kResetGuiText = "Reset The Pellox GUI!";

// Firmware page d goes to box address 0xFFF4B000 + 256 x d: 2896 pages (741,376 bytes) reach
// the top of the box's 32-bit addresses, and page 2896 would wrap to address 0.
inline constexpr uint32_t kFirmwareMaxPages =
    static_cast<uint32_t>((0x100000000ull - box_address::kImagePages) / 256);
inline constexpr const char* kFirmwareTooLargeText =
    "Firmware file is too large for the Pellox: 741376 bytes at most!";
// The refusal of a firmware image whose pages would not all have a box address (caption
// "ERROR", error icon), or nullopt for one that fits.
std::optional<Message> FirmwareImageRefusal(const ProgramImage& image);

// The title record (sub-step 0) into `frame`; returns its length, 264.
int BuildFirmwareTitleRecord(const ProgramImage& image, uint8_t* frame);
// The record of firmware page `page` into `frame`; returns 264, or 0 for a page outside
// the image buffer or beyond the box's addresses.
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

// The Firmware button: chooses and reads the file, refuses one too large for the box's
// addresses before anything is sent, prepares the window and the counters, has the box
// accept new firmware and arms the monitor.
void StartFirmwareUpdate(OperationContext& app, OperationMonitor& monitor, ImageChooser& chooser);

}  // namespace pellox
