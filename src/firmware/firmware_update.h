// The box's firmware update from a raw binary file: its records and the job that sends
// them.
#pragma once

#include <cstdint>
#include <string>

#include "link/frames.h"
#include "operations/page_stream.h"

namespace pellox {

struct ProgramImage;

// Firmware page d goes to box address 0xFFF4B000 + 256 x d: 2896 pages (741,376 bytes) reach
// the top of the box's 32-bit addresses, and page 2896 would wrap to address 0.
inline constexpr uint32_t kFirmwareMaxPages =
    static_cast<uint32_t>((0x100000000ull - box_address::kImagePages) / 256);

// The title record (sub-step 0) into `frame`; returns its length, 264.
int BuildFirmwareTitleRecord(const ProgramImage& image, uint8_t* frame);
// The record of firmware page `page` into `frame`; returns 264, or 0 for a page outside
// the image buffer or beyond the box's addresses.
int BuildFirmwarePageRecord(const ProgramImage& image, uint32_t page, uint8_t* frame);

// The firmware update of `firmware` (raw bytes read into an image): the title record, the
// file page by page, the closing 0x25 with its end poll (a page stream) and, once it has
// completed, the restart 0x26 (ResetGui when the box does not acknowledge it).
class FirmwareUpdateJob : public PageStreamJob {
public:
    FirmwareUpdateJob(BoxSession& box, const ProgramImage& firmware);
    JobPacing Pacing() const override;
    Result Ready() const override;
    Result AfterCompletion() override;
    std::string StoppedText() const override;
    bool RestartsTheBox() const override { return true; }

protected:
    unsigned HeadRecords() const override { return 1; }
    std::string HeadRecordName(unsigned record) const override;
    StepOutcome SendHeadRecord(unsigned record) override;
    int BuildPage(uint32_t page, uint8_t* frame) const override;
};

}  // namespace pellox
