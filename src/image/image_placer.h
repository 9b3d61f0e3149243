// The placement of data bytes into the program image by the group's layout: the same for
// every form of file (S-record, Intel HEX, ELF). A reader hands it runs of bytes with their
// addresses; the placer fills pages, keeps the page list, follows the capacity of the box
// and puts the page of SNAddr where it belongs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/outcome.h"
#include "core/target_groups.h"
#include "image/program_image.h"
#include "image/progress_sink.h"

namespace pellox {

// A source of raw bytes, as an ELF segment or a firmware file holds them. A source's Copy
// puts its bytes first to first + count - 1 at `out`.
struct RawBytes {
    const uint8_t* data;
    void Copy(uint32_t first, uint32_t count, uint8_t* out) const {
        std::memcpy(out, data + first, count);
    }
};

class ImagePlacer {
public:
    // `progressTotal` is the number of steps the bar counts to (one a placed page);
    // `failure` receives why a Put or Finish returned false.
    ImagePlacer(ProgramImage& image, ImageLayout layout, uint32_t capacity, uint64_t progressTotal,
                Result& failure, ProgressSink& progress);

    // Puts `count` data bytes at addresses start, start + 1, ... (modulo 2^32) into the
    // image, one run within a 256-byte page at a time: every rule of the layouts depends
    // on the page (or block) of the address only. False after a failure (`failure` says
    // which).
    template <typename Source>
    bool Put(uint32_t start, uint32_t count, const Source& source) {
        uint32_t done = 0;
        uint32_t address = start;
        while (done < count) {
            uint32_t inPage = address & 0xFF;
            uint32_t run = std::min<uint32_t>(count - done, 256 - inPage);
            bool ok = layout_ == ImageLayout::Flat    ? StoreFlat(source, done, run, address)
                      : layout_ == ImageLayout::Block ? StoreBlock(source, done, run, address)
                                                      : StorePage(source, done, run, address);
            if (!ok) return false;
            done += run;
            address += run;
        }
        return true;
    }

    // Ends the read once every byte has been put. False after a failure (`failure` says
    // which).
    bool Finish();

private:
    static constexpr uint32_t kPagesPerBlock = 4;
    static constexpr uint32_t kBlockShift = 10;      // 1 KB blocks
    static constexpr uint32_t kPageShift = 8;        // 256-byte pages
    static constexpr uint32_t kNoUnit = 0xFFFFFFFF;  // no block or page appended yet

    template <typename Source>
    bool StoreFlat(const Source& source, uint32_t first, uint32_t run, uint32_t address) {
        // Runs never cross a page, and the buffer ends on a page boundary.
        if (address >= kImageBufferSize) return Fail(Outcome::AddressOutOfRange);
        source.Copy(first, run, image_.ImageBuffer.data() + address);
        auto pages = static_cast<uint16_t>((address >> kPageShift) + 1);
        if (pages > image_.PageCount) image_.PageCount = pages;
        return true;
    }

    template <typename Source>
    bool StorePage(const Source& source, uint32_t first, uint32_t run, uint32_t address) {
        uint32_t page = address >> kPageShift;
        if (image_.SerialPagePending && !PlaceSerialUnit(page, image_.SNAddr >> kPageShift)) {
            return false;
        }
        if (page != last_) {
            if (!Append(page)) return false;
            last_ = page;
            ShowProgress();
        }
        uint8_t* target = image_.Page(image_.PageCount - 1) + (address & 0xFF);
        if (OverCapacity()) {
            // The test follows every byte: the first byte of the run is the one that fails.
            source.Copy(first, 1, target);
            return Fail(Outcome::CodeSizeOver);
        }
        source.Copy(first, run, target);
        return true;
    }

    template <typename Source>
    bool StoreBlock(const Source& source, uint32_t first, uint32_t run, uint32_t address) {
        uint32_t block = address >> kBlockShift;
        if (image_.SerialPagePending && !PlaceSerialUnit(block, image_.SNAddr >> kBlockShift)) {
            return false;
        }
        if (block != last_) {
            last_ = block;
            if (!Append(block)) return false;
            if (OverCapacity()) return Fail(Outcome::CodeSizeOver);
        }
        uint32_t pageInBlock = (address >> kPageShift) % kPagesPerBlock;
        uint8_t* target =
            image_.Page(image_.PageCount - kPagesPerBlock + pageInBlock) + (address & 0xFF);
        source.Copy(first, run, target);
        return true;
    }

    bool PlaceSerialUnit(uint32_t unit, uint32_t serialUnit);
    uint32_t UnitPages() const { return layout_ == ImageLayout::Block ? kPagesPerBlock : 1; }
    bool Append(uint32_t unit);
    void SwapLastTwoUnits();
    void ShowProgress();
    bool OverCapacity() const { return image_.PageCount / kPagesPerBlock > capacity_; }
    bool Fail(Outcome outcome);

    ProgramImage& image_;
    ImageLayout layout_;
    uint32_t capacity_;
    uint64_t progressTotal_;
    Result& failure_;
    ProgressSink& progress_;
    uint32_t last_ = kNoUnit;  // the block or page appended last
};

}  // namespace pellox
