#include "firmware/firmware_update.h"

#include <cstring>

#include "image/title_field.h"
#include "link/link.h"
#include "operations/box.h"
#include "operations/load.h"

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

StepOutcome FirmwareUpdateJob::SendStep() {
    OperationState& s = box_.operation;
    const ProgramImage& image = box_.image;
    uint8_t* frame = box_.link.Frame();
    int length = 0;
    if (s.subStep == 0) {
        length = BuildFirmwareTitleRecord(image, frame);
    } else if (s.remainingFrames > 0 && s.remainingFrames <= image.PageCount) {
        length = BuildFirmwarePageRecord(image, image.PageCount - s.remainingFrames, frame);
        --s.remainingFrames;
    } else {
        // Every page went out: close, and let the box confirm.
        if (!box_.link.SendFrame(box_.link.StoreCommand(cmd::kFirmwareEnd))) {
            return StepOutcome::WriteFailed();
        }
        if (!EndPoll(box_.link)) return StepOutcome::Failed(Outcome::ConnectAbnormal);
        return StepOutcome::Finished();
    }
    if (length == 0) return StepOutcome::Failed(Outcome::FirmwareError);
    return box_.link.SendFrame(length) ? StepOutcome::Sent() : StepOutcome::WriteFailed();
}

std::string FirmwareUpdateJob::StepName() const {
    const OperationState& s = box_.operation;
    const uint16_t pages = box_.image.PageCount;
    if (s.subStep == 0) return "Firmware update title record";
    if (s.remainingFrames == 0 || s.remainingFrames > pages) return "Firmware update end";
    return "Firmware update page " + std::to_string(pages - s.remainingFrames + 1) + " of " +
           std::to_string(pages);
}

void FirmwareUpdateJob::AcknowledgeStep() {
    OperationState& s = box_.operation;
    if (s.subStep < 1) s.subStep = 1;
    if (s.subStep == 1 && s.remainingFrames == 0) {
        s.remainingFrames = box_.image.PageCount;
        s.subStep = 2;
    }
    if (s.subStep == 2) {
        ++s.pageIndex;
        const uint32_t total = box_.image.LoadedPageCount ? box_.image.LoadedPageCount : 1;
        s.progressPosition = static_cast<uint16_t>(s.pageIndex * kFirmwareProgressFactor / total);
    }
}

Result FirmwareUpdateJob::AfterCompletion() {
    // The box restarts into its new firmware; a box that does not say so leaves the
    // program talking to nobody it knows.
    box_.link.Step("Firmware update restart");
    const bool sent = box_.link.SendFrame(box_.link.StoreCommand(cmd::kBoxRestart));
    if (!sent || !EndPoll(box_.link)) return Outcome::ResetGui;
    return Outcome::Ok;
}

Result FirmwareUpdateJob::Ready() const {
    const ProgramImage& image = box_.image;
    if (image.PageCount == 0) return ImageReady(image);
    // Pages past the top of the box's addresses would wrap to address 0: refused before
    // anything is sent.
    if (image.PageCount > kFirmwareMaxPages) return Outcome::FirmwareBeyondBox;
    return Outcome::Ok;
}

Result FirmwareUpdateJob::Start() {
    return StartPageStream(box_, op::kFirmware, cmd::kFirmwareStart);
}

JobProgress FirmwareUpdateJob::Progress() const {
    return PagesAfterTitle(box_.operation, box_.image);
}

std::string FirmwareUpdateJob::StoppedText() const {
    const JobProgress p = Progress();
    return StoppedAfter("Firmware update", p.done, p.total, "pages",
                        "the box's firmware is incomplete: update it again before using the box.");
}

}  // namespace pellox
