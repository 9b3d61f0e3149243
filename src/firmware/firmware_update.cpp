#include "firmware/firmware_update.h"

#include <cstring>

#include "image/title_field.h"
#include "link/link.h"
#include "operations/operation_context.h"
#include "operations/write.h"
#include "session/connect.h"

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

std::optional<Message> FirmwareImageRefusal(const ProgramImage& image) {
    if (image.PageCount <= kFirmwareMaxPages) return std::nullopt;
    return Error(kFirmwareTooLargeText);
}

int BuildFirmwarePageRecord(const ProgramImage& image, uint32_t page, uint8_t* frame) {
    if (page >= kImagePages || page >= kFirmwareMaxPages ||
        (page + 1) * kImagePageSize > image.ImageBuffer.size())
        return 0;
    StoreRecordHead(frame, box_address::kImagePages + page * static_cast<uint32_t>(kImagePageSize));
    std::memcpy(frame + kRecordBody, image.Page(page), kImagePageSize);
    return kRecordFrame;
}

StepOutcome FirmwareUpdateOperation::SendStep() {
    OperationState& s = app_.operation;
    const ProgramImage& image = app_.image;
    uint8_t* frame = app_.link.Frame();
    int length = 0;
    if (s.subStep == 0) {
        length = BuildFirmwareTitleRecord(image, frame);
    } else if (s.remainingFrames > 0 && s.remainingFrames <= image.PageCount) {
        length = BuildFirmwarePageRecord(image, image.PageCount - s.remainingFrames, frame);
        --s.remainingFrames;
    } else {
        // Every page went out: close, and let the box confirm.
        if (!app_.link.SendFrame(app_.link.StoreCommand(cmd::kFirmwareEnd))) {
            return StepOutcome::WriteFailed();
        }
        if (!EndPoll(app_.link)) return StepOutcome::Failed(Info(kConnectAbnormalText));
        return StepOutcome::Finished();
    }
    if (length == 0) return StepOutcome::Failed(Error("Frimware error!", Icon::None));
    return app_.link.SendFrame(length) ? StepOutcome::Sent() : StepOutcome::WriteFailed();
}

void FirmwareUpdateOperation::AcknowledgeStep() {
    OperationState& s = app_.operation;
    if (s.subStep < 1) s.subStep = 1;
    if (s.subStep == 1 && s.remainingFrames == 0) {
        s.remainingFrames = app_.image.PageCount;
        s.subStep = 2;
    }
    if (s.subStep == 2) {
        ++s.pageIndex;
        const uint32_t total = app_.image.LoadedPageCount ? app_.image.LoadedPageCount : 1;
        s.progressPosition = static_cast<uint16_t>(s.pageIndex * kFirmwareProgressFactor / total);
        app_.window.SetProgress(s.progressPosition);
    }
}

void FirmwareUpdateOperation::Completed() {
    // The box restarts into its new firmware; a box that does not say so leaves the
    // program talking to nobody it knows.
    const bool sent = app_.link.SendFrame(app_.link.StoreCommand(cmd::kBoxRestart));
    if (!sent || !EndPoll(app_.link)) app_.messages.Show(Info(kResetGuiText));
}

void StartFirmwareUpdate(OperationContext& app, OperationMonitor& monitor, ImageChooser& chooser) {
    ProgramImage& image = app.image;
    if (!chooser.ChooseFirmwareFile()) {
        image.BinaryMode = 0;
        app.window.progress.visible = false;
        app.window.connect.visible = true;
        app.window.Changed();
        return;
    }
    if (image.PageCount == 0) {
        app.messages.Show(Info(kImageFormatText, Icon::Warning));
        return;
    }
    if (const std::optional<Message> refusal = FirmwareImageRefusal(image)) {
        app.messages.Show(*refusal);
        return;
    }
    monitor.ShowOperationLayout();
    app.window.firmware.visible = false;
    app.window.Changed();
    image.LoadedPageCount = image.PageCount;
    OperationState& s = app.operation;
    s.pageIndex = 0;
    s.code = op::kFirmware;
    s.subStep = 0;
    s.remainingFrames = 0;
    if (!ReportExchange(app.link.RetriedStart(cmd::kFirmwareStart), kConnectAbnormalText,
                        app.messages)) {
        return;
    }
    monitor.Arm();
}

}  // namespace pellox
