#include "operations/write.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/hex_string.h"
#include "core/target_groups.h"
#include "image/program_image.h"
#include "link/link.h"
#include "session/box_session.h"
#include "session/family_module.h"

namespace pellox {

int BuildWriteFrame(const SessionSettings& s, const ProgramImage& image, uint16_t pageIndex,
                    bool endMarker, uint8_t* frame) {
    const GroupInfo* g = FindGroup(s.TargetGroup);
    if (!g) return 0;
    if (endMarker) return g->module->writeEndMarker ? g->module->writeEndMarker(frame) : 0;
    // The index must lie within the page list and its whole page within the buffer. The + 1u makes
    // the sum unsigned, and it names the end of the page, so a buffer that stops partway through
    // the page is rejected.
    if (pageIndex >= kImagePages || pageIndex >= image.PageList.size() ||
        (pageIndex + 1u) * kImagePageSize > image.ImageBuffer.size()) {
        return 0;
    }
    // The list gives the page's number in the target's address space, while the data is looked up
    // by its position in the image; the two differ as soon as the image has gaps.
    const uint32_t p = image.PageList[pageIndex];
    const uint8_t* data = image.Page(pageIndex);
    return g->module->writeFrame(*g, s, p, data, frame);
}

// Collects the reported areas, keeps the pages that overlap none of them, then sorts and joins
// these into ranges. An area whose start lies above its end is left out, and so is a data flash
// that ends at 0. If no area remains, every page counts as outside.
std::vector<AddressRange> PagesOutsideFlash(const SessionSettings& s, const ProgramImage& image) {
    std::vector<AddressRange> flash;
    if (s.CodeFlashStart <= s.CodeFlashEnd) flash.push_back({s.CodeFlashStart, s.CodeFlashEnd});
    if (s.DataFlashEnd != 0 && s.DataFlashStart <= s.DataFlashEnd)
        flash.push_back({s.DataFlashStart, s.DataFlashEnd});
    const std::size_t areas = std::min<std::size_t>(s.AreaCount, kMaxAreas);
    for (std::size_t i = 0; i < areas; ++i) {
        if (s.Areas[i].Start <= s.Areas[i].End) flash.push_back({s.Areas[i].Start, s.Areas[i].End});
    }
    std::vector<uint64_t> outside;  // first addresses of the pages outside, in address order
    const std::size_t pages = std::min<std::size_t>(image.PageCount, image.PageList.size());
    for (std::size_t i = 0; i < pages; ++i) {
        const uint64_t first = uint64_t{image.PageList[i]} * kImagePageSize;
        const uint64_t last = first + kImagePageSize - 1;
        const bool inside = std::any_of(flash.begin(), flash.end(), [&](const AddressRange& r) {
            // Overlap of two closed ranges: sharing a single byte is enough.
            return first <= r.last && last >= r.first;
        });
        if (!inside) outside.push_back(first);
    }
    std::sort(outside.begin(), outside.end());
    // The list may hold pages in any order and more than once. Joining below compares only with
    // the last range, so it needs ascending addresses without duplicates.
    outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
    std::vector<AddressRange> ranges;
    for (uint64_t first : outside) {
        const auto last = static_cast<uint32_t>(first + kImagePageSize - 1);
        // With pages of 0x100 bytes, 0x1000 and 0x1100 join into 0x1000-0x10FF extended to 0x11FF,
        // while 0x1300 opens a new range.
        if (!ranges.empty() && uint64_t{ranges.back().last} + 1 == first) {
            ranges.back().last = last;
        } else {
            ranges.push_back({static_cast<uint32_t>(first), last});
        }
    }
    return ranges;
}

std::string RangesText(const std::vector<AddressRange>& ranges) {
    std::string text;
    char range[32];
    for (const AddressRange& r : ranges) {
        // Each range takes 21 characters and a terminating zero, which fits the 32 bytes.
        std::snprintf(range, sizeof range, "0x%08X-0x%08X", r.first, r.last);
        if (!text.empty()) text += ", ";
        text += range;
    }
    return text;
}

std::string OutsideFlashText(const std::vector<AddressRange>& ranges, std::size_t most) {
    if (ranges.size() <= most) return kOutsideFlashText + RangesText(ranges);
    const std::vector<AddressRange> first(ranges.begin(),
                                          ranges.begin() + static_cast<std::ptrdiff_t>(most));
    return kOutsideFlashText + RangesText(first) + " and " + std::to_string(ranges.size() - most) +
           " more";
}

std::string RangeLines(const std::vector<AddressRange>& ranges) {
    std::string lines;
    for (const AddressRange& r : ranges) lines += RangesText({r}) + "\n";
    return lines;
}

JobPacing WriteJob::Pacing() const {
    return {kFastTickPeriodMs, kWriteBudgetTicks, Outcome::WriteCompleted, Outcome::WriteError,
            true};
}

// The monitor asks this before Start, so an image that is not ready ends the job before the
// family's preparation runs.
Result WriteJob::Ready() const {
    return ImageReady(image_);
}

Result WriteJob::Start() {
    acknowledged_ = 0;
    pages_ = image_.PageCount;
    module_ = ModuleOf(box_.settings.TargetGroup);
    // The end marker is a step of its own and is answered like a page: 8 pages make 9 steps with
    // it, 8 without.
    steps_ = pages_ + (module_ && module_->writeEndMarker ? 1 : 0);
    if (module_ && module_->prepareWrite) return module_->prepareWrite(box_);
    return Outcome::Ok;
}

StepOutcome WriteJob::SendStep() {
    // Nothing left: the job completes.
    if (acknowledged_ >= steps_) return StepOutcome::Finished();
    // Without an end marker steps_ equals pages_ and the check above has already finished the job,
    // so this is true only for a family that sends one.
    const bool endMarker = acknowledged_ == pages_;
    const int length = BuildWriteFrame(box_.settings, image_, static_cast<uint16_t>(acknowledged_),
                                       endMarker, box_.link.Frame());
    // A length of 0 means no frame could be built; nothing is sent for this step and the job
    // fails.
    if (length == 0) return StepOutcome::Failed(Outcome::WriteError);
    return box_.link.SendFrame(length) ? StepOutcome::Sent() : StepOutcome::WriteFailed();
}

std::string WriteJob::StepName() const {
    if (acknowledged_ >= steps_) return "Write end";
    if (acknowledged_ == pages_) return "Write end marker";
    const unsigned k = acknowledged_;
    std::string name = "Write page " + std::to_string(k + 1) + " of " + std::to_string(pages_);
    // The monitor takes the name before the frame is built, so the index is checked here too; a
    // page beyond the list is named without an address.
    if (k < image_.PageList.size()) {
        name += " at " + HexAddress(static_cast<uint32_t>(image_.PageList[k] * kImagePageSize));
    }
    return name;
}

void WriteJob::AcknowledgeStep() {
    ++acknowledged_;
}

JobProgress WriteJob::Progress() const {
    // Once the end marker is acknowledged the count is one above the pages, so it is capped: 9
    // steps of an 8-page image still read 8 of 8.
    return {std::min(acknowledged_, pages_), pages_,
            BarPosition(acknowledged_, pages_, kProgressFactor)};
}

std::string WriteJob::StoppedText() const {
    const JobProgress p = Progress();
    return StoppedAfter("Write", p.done, p.total, "pages", "the target's flash is incomplete.");
}

}  // namespace pellox
