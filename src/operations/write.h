// Write: the frames of the image pages, and the job that sends them.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "operations/operation_monitor.h"

namespace pellox {

struct FamilyModule;
struct ProgramImage;
struct SessionSettings;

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
// The ranges one a line, for a list a person opens on demand.
std::string RangeLines(const std::vector<AddressRange>& ranges);
inline constexpr const char* kOutsideFlashText = "The image has data outside the target's flash: ";
// What the user is told of an image with data outside the flash (PagesOutsideFlash): the
// window asks about it, the command line refuses it. The ranges are named up to `most`,
// then "and N more".
std::string OutsideFlashText(const std::vector<AddressRange>& ranges,
                             std::size_t most = std::numeric_limits<std::size_t>::max());

// Write: one frame for each page of `image`, then, where the target's family sends one, its
// end marker. Before the first page the family's preparation runs (RX: the program and
// erase state, then the write start). The image is read, never changed.
class WriteJob : public Job {
public:
    WriteJob(BoxSession& box, const ProgramImage& image) : Job(box), image_(image) {}
    const char* Name() const override { return "Write"; }
    JobPacing Pacing() const override;
    Result Ready() const override;
    Result Start() override;
    StepOutcome SendStep() override;
    std::string StepName() const override;
    void AcknowledgeStep() override;
    JobProgress Progress() const override;
    std::string StoppedText() const override;
    bool DisconnectAfterStop() const override { return true; }

private:
    const ProgramImage& image_;
    const FamilyModule* module_ = nullptr;  // of the connected target, from Start
    unsigned pages_ = 0;                    // the image's pages, from Start
    unsigned steps_ = 0;                    // the pages and the end marker
    unsigned acknowledged_ = 0;             // steps acknowledged; the next step's index
};

}  // namespace pellox
