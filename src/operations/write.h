// Write: the button's sequence (the file choice, the RX preparation frames, arming the
// monitor) and the steps the monitor runs, one image page per frame.
#pragma once

#include <cstdint>

#include "operations/operation_monitor.h"

namespace pellox {

class FileDialog;
class OperationContext;
class LoadingDialog;
struct ProgramImage;
struct SessionSettings;

// Polls (1 ms pause, then one read) for the answers of the Write preparation.
inline constexpr int kWriteProgramStatePolls = 500;  // 0xAA 0x0D
inline constexpr int kWriteStartPolls = 100;         // 0xAA 0x0F 0x01 0x00 0x43
inline constexpr uint8_t kWriteStartMode = 0x43;

inline constexpr const char* kImageFormatText = "Input file's format is not correct!";

// Lets the user choose an image file (a record file for Load and Write, a raw firmware
// file for the firmware update) and loads it into the program image. True when the image
// holds the chosen file (the file-open dialog and the loading dialog in the window).
class ImageChooser {
public:
    virtual ~ImageChooser() = default;
    virtual bool ChooseImageFile() = 0;
    virtual bool ChooseFirmwareFile() = 0;
};

// ChooseImageFile with a file-open dialog and a loading dialog, for the session's target
// group and the box's capacity.
class DialogImageChooser final : public ImageChooser {
public:
    DialogImageChooser(OperationContext& app, FileDialog& files, LoadingDialog& loading)
        : app_(app), files_(files), loading_(loading) {}
    bool ChooseImageFile() override;
    bool ChooseFirmwareFile() override;

private:
    OperationContext& app_;
    FileDialog& files_;
    LoadingDialog& loading_;
};

// Where the frame of one image page goes and which part of the page it carries.
struct WritePlan {
    uint8_t command = 0;
    uint32_t address = 0;  // the flash address of the first byte sent
    uint16_t offset = 0;   // where those bytes begin in the image page
    uint16_t length = 0;   // how many bytes of the page are sent
};

// The data frame of an RX or RA page at box page `page`. A page that overlaps the last
// area of the short-frame type (RA: type 2; RX65x-RX72x: type 0x30, written with 0x7E)
// carries only the part of the page inside that area: the area's start, or the page's
// start when the area began on an earlier page, up to the area's end or the page's end.
// So an area inside one page goes out as one short frame, and an area over several pages
// goes out page by page, each part once, never reading past the image page. False when
// the group has no such write frame.
bool PlanRxRaWrite(const SessionSettings& settings, uint32_t page, WritePlan& plan);

// Stores the frame of image page `pageIndex`, or the RX end marker when `endMarker` is
// set, into `frame` (room for kLongestFrame bytes). Returns its length, or 0 when the
// page lies outside the image or the target has no write frame.
int BuildWriteFrame(const SessionSettings& settings, const ProgramImage& image, uint16_t pageIndex,
                    bool endMarker, uint8_t* frame);

// The monitor's steps of operation code 1.
class WriteOperation final : public MonitoredOperation {
public:
    explicit WriteOperation(OperationContext& app) : app_(app) {}
    StepOutcome SendStep() override;
    void AcknowledgeStep() override;

private:
    OperationContext& app_;
};

// The Write button: chooses and loads the file, prepares the page counters and the
// window, runs the preparation frames where the group has an end marker and arms the
// monitor.
void StartWrite(OperationContext& app, OperationMonitor& monitor, ImageChooser& chooser);

}  // namespace pellox
