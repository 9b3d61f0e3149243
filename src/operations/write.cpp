#include "operations/write.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/target_groups.h"
#include "link/link.h"
#include "operations/box.h"

namespace pellox {

namespace {

constexpr uint32_t kAddressEndMarker = 0xFFFFFFFF;
constexpr uint16_t kRL78WriteCount = 0x0104;  // 4 address bytes + 256 data bytes
constexpr int kRL78WriteFrame = 264;

// The last of the first AreaCount areas with `type`, or nullptr.
const FlashArea* LastAreaOfType(const SessionSettings& s, uint8_t type) {
    const std::size_t count = std::min<std::size_t>(s.AreaCount, kMaxAreas);
    const FlashArea* found = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        if (s.Areas[i].Type == type) found = &s.Areas[i];
    }
    return found;
}

}  // namespace

bool PlanRxRaWrite(const SessionSettings& s, uint32_t page, WritePlan& plan) {
    const GroupInfo* g = FindGroup(s.TargetGroup);
    const FlashArea* area = nullptr;
    uint8_t shortCommand = 0;
    switch (g ? g->write : WriteForm::RL78) {
        case WriteForm::RA:
            plan.command = cmd::kRAProgramPage;
            area = LastAreaOfType(s, area_type::kRAExtra);
            shortCommand = cmd::kRAProgramPage;
            break;
        case WriteForm::RX65x:
            plan.command = cmd::kRX65xProgramPage;
            area = LastAreaOfType(s, area_type::kRX65xExtra);
            shortCommand = cmd::kRX65xDataAreaPage;
            break;
        case WriteForm::RX:
            plan.command = cmd::kRXProgramPage;
            break;
        case WriteForm::RL78:
            return false;
    }
    const uint64_t pageStart = static_cast<uint64_t>(page) * kImagePageSize;
    const uint64_t pageEnd = pageStart + kImagePageSize - 1;
    plan.address = static_cast<uint32_t>(pageStart);
    plan.offset = 0;
    plan.length = kImagePageSize;
    // An area whose end lies before its start describes nothing; the page goes out whole.
    if (area && area->Start <= area->End && pageStart <= area->End && pageEnd >= area->Start) {
        const uint64_t first = std::max<uint64_t>(area->Start, pageStart);
        const uint64_t last = std::min<uint64_t>(area->End, pageEnd);
        plan.command = shortCommand;
        plan.address = static_cast<uint32_t>(first);
        plan.offset = static_cast<uint16_t>(first - pageStart);
        plan.length = static_cast<uint16_t>(last - first + 1);
    }
    return true;
}

int BuildWriteFrame(const SessionSettings& s, const ProgramImage& image, uint16_t pageIndex,
                    bool endMarker, uint8_t* frame) {
    if (endMarker) {
        StoreFrameHead(frame, cmd::kRXProgramPage, 4);
        PutBE32(frame + 4, kAddressEndMarker);
        return 8;
    }
    if (pageIndex >= kImagePages || pageIndex >= image.PageList.size() ||
        (pageIndex + 1u) * kImagePageSize > image.ImageBuffer.size()) {
        return 0;
    }
    const uint32_t p = image.PageList[pageIndex];
    const uint8_t* data = image.Page(pageIndex);
    const GroupInfo* g = FindGroup(s.TargetGroup);
    if (!g) return 0;
    if (g->write == WriteForm::RL78) {
        StoreFrameHead(frame, cmd::kRL78ProgramPage, kRL78WriteCount);
        frame[4] = static_cast<uint8_t>(p % 4);
        frame[5] = 0x00;
        PutLE16(frame + 6, p & ~3u);
        std::memcpy(frame + 8, data, kImagePageSize);
        return kRL78WriteFrame;
    }
    WritePlan plan;
    if (!PlanRxRaWrite(s, p, plan)) return 0;
    StoreFrameHead(frame, plan.command, static_cast<uint16_t>(plan.length + 4u));
    PutBE32(frame + 4, plan.address);
    std::memcpy(frame + 8, data + plan.offset, plan.length);
    return 8 + plan.length;
}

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
            return first <= r.last && last >= r.first;
        });
        if (!inside) outside.push_back(first);
    }
    std::sort(outside.begin(), outside.end());
    outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
    std::vector<AddressRange> ranges;
    for (uint64_t first : outside) {
        const auto last = static_cast<uint32_t>(first + kImagePageSize - 1);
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
        std::snprintf(range, sizeof range, "0x%08X-0x%08X", r.first, r.last);
        if (!text.empty()) text += ", ";
        text += range;
    }
    return text;
}

Result WriteJob::Ready() const {
    return ImageReady(box_.image);
}

Result WriteJob::Start() {
    ProgramImage& image = box_.image;
    box_.operation.pageIndex = 0;
    box_.operation.code = op::kWrite;
    if (!GroupHasEndMarker(box_.settings.TargetGroup)) return Outcome::Ok;
    ++image.PageCount;  // the end-marker step
    if (Result entered = EnterProgramEraseState(box_, kWriteProgramStatePolls);
        !entered.Succeeded()) {
        return entered;
    }
    const uint8_t mode[] = {kWriteStartMode};
    return ExchangeOutcome(
        box_.link.PolledExchange(box_.link.StoreCommand(cmd::kWriteStart, 1, mode),
                                 AckPoll(kWriteStartPolls)),
        Outcome::ConnectAbnormal);
}

StepOutcome WriteJob::SendStep() {
    ProgramImage& image = box_.image;
    const uint16_t remaining = image.PageCount;
    // Nothing left: the job completes. The count stays at 0 rather than wrapping.
    if (remaining == 0) return StepOutcome::Finished();
    image.PageCount = remaining - 1;
    const bool endMarker = image.PageCount == 0 && GroupHasEndMarker(box_.settings.TargetGroup);
    int length = BuildWriteFrame(box_.settings, image, box_.operation.pageIndex, endMarker,
                                 box_.link.Frame());
    if (length == 0) return StepOutcome::Failed(Outcome::WriteError);
    return box_.link.SendFrame(length) ? StepOutcome::Sent() : StepOutcome::WriteFailed();
}

void WriteJob::AcknowledgeStep() {
    OperationState& s = box_.operation;
    ++s.pageIndex;
    const uint32_t total = box_.image.LoadedPageCount ? box_.image.LoadedPageCount : 1;
    s.progressPosition = static_cast<uint16_t>(s.pageIndex * kProgressFactor / total);
}

JobProgress WriteJob::Progress() const {
    const unsigned total = box_.image.LoadedPageCount;
    return {std::min<unsigned>(box_.operation.pageIndex, total), total,
            box_.operation.progressPosition};
}

std::string WriteJob::StoppedText() const {
    const JobProgress p = Progress();
    return StoppedAfter("Write", p.done, p.total, "pages", "the target's flash is incomplete.");
}

}  // namespace pellox
