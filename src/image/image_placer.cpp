#include "image/image_placer.h"

namespace pellox {

namespace {
constexpr uint64_t kProgressMax = 100;
}  // namespace

ImagePlacer::ImagePlacer(ProgramImage& image, ImageLayout layout, uint32_t capacity,
                         uint64_t progressTotal, Result& failure, ProgressSink& progress)
    : image_(image),
      layout_(layout),
      capacity_(capacity),
      progressTotal_(progressTotal),
      failure_(failure),
      progress_(progress) {}

bool ImagePlacer::Finish() {
    if (image_.SerialPagePending) {
        image_.SerialPagePending = 0;
        if (layout_ == ImageLayout::Flat) {
            // The flat image covers the page of SNAddr by its count, when the buffer reaches
            // that far.
            uint32_t page = image_.SNAddr >> kPageShift;
            if (page < kImagePages && page + 1 > image_.PageCount) {
                image_.PageCount = static_cast<uint16_t>(page + 1);
            }
        } else {
            uint32_t shift = layout_ == ImageLayout::Block ? kBlockShift : kPageShift;
            uint32_t serialUnit = image_.SNAddr >> shift;
            if (serialUnit != last_ && !Append(serialUnit)) return false;
        }
    }
    if (layout_ == ImageLayout::Flat) {
        for (uint32_t i = 0; i < image_.PageCount; ++i) image_.PageList[i] = i;
    }
    if (OverCapacity()) return Fail(Outcome::CodeSizeOver);
    return true;
}

// The page (or block) of SNAddr joins the page list when the first data byte beyond it
// arrives. If it is the unit in use, it is there already. If the data byte belongs to the
// unit in use, the SN unit goes in before that unit, so that the unit's later bytes stay
// with its earlier ones.
bool ImagePlacer::PlaceSerialUnit(uint32_t unit, uint32_t serialUnit) {
    if (unit < serialUnit) return true;
    image_.SerialPagePending = 0;
    if (unit == serialUnit || serialUnit == last_) return true;
    if (!Append(serialUnit)) return false;
    if (unit == last_) SwapLastTwoUnits();
    return true;
}

// Appends the page-list entries of one page (page layout) or one block (block layout).
bool ImagePlacer::Append(uint32_t unit) {
    uint32_t pages = UnitPages();
    if (image_.PageCount + pages > kImagePages) {
        // The image is full. Where the capacity test would fail with this count, its message
        // stands; otherwise the file needs more pages than the image holds.
        return Fail((image_.PageCount + pages) / kPagesPerBlock > capacity_
                        ? Outcome::CodeSizeOver
                        : Outcome::TooManyPages);
    }
    for (uint32_t i = 0; i < pages; ++i) {
        image_.PageList[image_.PageCount++] = unit * pages + i;
    }
    return true;
}

// Swaps the last two units appended, entries and image pages.
void ImagePlacer::SwapLastTwoUnits() {
    uint32_t pages = UnitPages();
    std::size_t a = image_.PageCount - 2 * pages;
    std::size_t b = image_.PageCount - pages;
    std::swap_ranges(image_.PageList.begin() + a, image_.PageList.begin() + b,
                     image_.PageList.begin() + b);
    std::swap_ranges(image_.Page(a), image_.Page(b), image_.Page(b));
}

void ImagePlacer::ShowProgress() {
    uint64_t position = uint64_t{image_.PageCount} * kProgressMax / progressTotal_;
    progress_.SetPosition(static_cast<int>(std::min<uint64_t>(position, kProgressMax)));
}

bool ImagePlacer::Fail(Outcome outcome) {
    failure_ = outcome;
    return false;
}

}  // namespace pellox
