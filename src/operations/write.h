// Write: the frames of the image pages, and the job that sends them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operations/operation_monitor.h"
#include "session/operation_state.h"

namespace pellox {

struct ProgramImage;
struct SessionSettings;

// Polls (1 ms pause, then one read) for the answers of the Write preparation.
inline constexpr int kWriteProgramStatePolls = 500;  // 0xAA 0x0D
inline constexpr int kWriteStartPolls = 100;         // 0xAA 0x0F 0x01 0x00 0x43
inline constexpr uint8_t kWriteStartMode = 0x43;

// Stores the frame of image page `pageIndex`, or the family's end marker when `endMarker` is
// set, into `frame` (room for kLongestFrame bytes); the page frame is the one of the target's
// family (session/family_module.h). Returns its length, or 0 when the page lies outside the
// image or the target has no write frame.
int BuildWriteFrame(const SessionSettings& settings, const ProgramImage& image, uint16_t pageIndex,
                    bool endMarker, uint8_t* frame);

// An address range, both ends included.
struct AddressRange {
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const AddressRange&) const = default;
};

// The address ranges of the image's pages (PageCount of them) that lie outside every area
// the connected target reported: its code and data flash and the areas of its area list. A
// page that touches an area counts as inside; neighbouring pages outside make one range.
std::vector<AddressRange> PagesOutsideFlash(const SessionSettings& settings,
                                            const ProgramImage& image);
// "0x00100000-0x001003FF, 0x20000000-0x200000FF": the ranges as the user is told them.
std::string RangesText(const std::vector<AddressRange>& ranges);
// The ranges as a question on screen shows them: the first `most`, then "and N more".
std::string ShortRangesText(const std::vector<AddressRange>& ranges, std::size_t most = 8);
// The ranges one a line, for a list a person opens on demand.
std::string RangeLines(const std::vector<AddressRange>& ranges);
inline constexpr const char* kOutsideFlashText = "The image has data outside the target's flash: ";

// Write: one image page per frame, then, where the group has one, the end marker. Before
// the first page, the groups with an end marker enter the program and erase state (once a
// connection) and start writing.
class WriteJob : public Job {
public:
    using Job::Job;
    uint8_t Code() const override { return op::kWrite; }
    const char* Name() const override { return "Write"; }
    Result Ready() const override;
    Result Start() override;
    StepOutcome SendStep() override;
    std::string StepName() const override;
    void AcknowledgeStep() override;
    JobProgress Progress() const override;
    std::string StoppedText() const override;
    bool DisconnectAfterStop() const override { return true; }
};

}  // namespace pellox
