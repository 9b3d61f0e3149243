#include "firmware/firmware_update.h"

#include <cstring>

#include "image/program_image.h"
#include "image/title_field.h"
#include "link/link.h"
#include "operations/operation_monitor.h"
#include "session/box_session.h"

namespace pellox {

namespace {

constexpr uint16_t kRecordCount = 0x0104;  // 4 address bytes + 256 record bytes
constexpr int kRecordFrame = 264;
constexpr std::size_t kRecordBody = 8;
constexpr std::size_t kTitleMarkAt = 72;  // the title record's mark 0x0000AA55
constexpr uint32_t kTitleMark = 0x0000AA55;

// The head every record shares: the command, the count, the address, 0xFF for the body.
void StoreRecordHead(uint8_t* frame, uint32_t address) {
    StoreFrameHead(frame, cmd::kFirmwareRecord, kRecordCount);
    PutLE32(frame + 4, address);
    std::memset(frame + kRecordBody, 0xFF, kImagePageSize);
}

}  // namespace

int BuildFirmwareTitleRecord(const ProgramImage& image, uint8_t* frame) {
    StoreRecordHead(frame, box_address::kTitleRecord);
    StoreTitleField(frame + kRecordBody, image.FileTitle);
    PutLE32(frame + kTitleMarkAt, kTitleMark);
    return kRecordFrame;
}

int BuildFirmwarePageRecord(const ProgramImage& image, uint32_t page, uint8_t* frame) {
    if (page >= kImagePages || page >= kFirmwareMaxPages ||
        (page + 1) * kImagePageSize > image.ImageBuffer.size())
        return 0;
    StoreRecordHead(frame, box_address::kImagePages + page * static_cast<uint32_t>(kImagePageSize));
    std::memcpy(frame + kRecordBody, image.Page(page), kImagePageSize);
    return kRecordFrame;
}

namespace {

constexpr StreamFrames kFirmwareStream{"Firmware update", cmd::kFirmwareStart, cmd::kFirmwareEnd,
                                       kFirmwareProgressFactor, Outcome::FirmwareError};

}  // namespace

FirmwareUpdateJob::FirmwareUpdateJob(BoxSession& box, const ProgramImage& firmware)
    : PageStreamJob(box, firmware, kFirmwareStream) {}

JobPacing FirmwareUpdateJob::Pacing() const {
    return {kSlowTickPeriodMs, kFirmwareBudgetTicks, Outcome::FirmwareCompleted,
            Outcome::FirmwareError, false};
}

Result FirmwareUpdateJob::Ready() const {
    if (image_.PageCount == 0) return ImageReady(image_);
    // Pages past the top of the box's addresses would wrap to address 0: refused before
    // anything is sent.
    if (image_.PageCount > kFirmwareMaxPages) return Outcome::FirmwareBeyondBox;
    return Outcome::Ok;
}

std::string FirmwareUpdateJob::HeadRecordName(unsigned) const {
    return "title record";
}

StepOutcome FirmwareUpdateJob::SendHeadRecord(unsigned) {
    const int length = BuildFirmwareTitleRecord(image_, box_.link.Frame());
    return box_.link.SendFrame(length) ? StepOutcome::Sent() : StepOutcome::WriteFailed();
}

int FirmwareUpdateJob::BuildPage(uint32_t page, uint8_t* frame) const {
    return BuildFirmwarePageRecord(image_, page, frame);
}

Result FirmwareUpdateJob::AfterCompletion() {
    // The box restarts into its new firmware; a box that does not say so leaves the
    // program talking to nobody it knows.
    box_.link.Step("Firmware update restart");
    const bool sent = box_.link.SendFrame(box_.link.StoreCommand(cmd::kBoxRestart));
    if (!sent || !EndPoll(box_.link)) return Outcome::ResetGui;
    return Outcome::Ok;
}

std::string FirmwareUpdateJob::StoppedText() const {
    const JobProgress p = Progress();
    return StoppedAfter("Firmware update", p.done, p.total, "pages",
                        "the box's firmware is incomplete: update it again before using the box.");
}

}  // namespace pellox
