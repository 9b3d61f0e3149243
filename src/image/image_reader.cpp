#include "image/image_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "image/elf_reader.h"
#include "image/parameter_lines.h"
#include "image/record_fields.h"

namespace pellox {
namespace {

constexpr uint32_t kNoUnit = 0xFFFFFFFF;  // no block or page read yet
constexpr uint32_t kPagesPerBlock = 4;
constexpr uint32_t kBlockShift = 10;  // 1 KB blocks
constexpr uint32_t kPageShift = 8;    // 256-byte pages
constexpr uint32_t kProgressBytesPerStep = 512;
constexpr int kProgressMax = 100;

// Digit values for the data bytes; kNotHex marks every other character.
constexpr uint8_t kNotHex = 0x10;
constexpr std::array<uint8_t, 256> MakeHexTable() {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = c >= '0' && c <= '9'   ? static_cast<uint8_t>(c - '0')
                   : c >= 'A' && c <= 'F' ? static_cast<uint8_t>(c - 'A' + 10)
                   : c >= 'a' && c <= 'f' ? static_cast<uint8_t>(c - 'a' + 10)
                                          : kNotHex;
    }
    return table;
}
constexpr std::array<uint8_t, 256> kHex = MakeHexTable();

// Data bytes first to first + count - 1 of a record whose byte k is at characters
// digit0 + 2k and digit0 + 2k + 1. A byte with a non-hexadecimal digit reads 0xFF; a byte
// cut to one digit by the end of the line reads that digit; bytes past the end 0xFF.
void DecodeBytes(std::string_view line, std::size_t digit0, uint32_t first, uint32_t count,
                 uint8_t* out) {
    const auto* text = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t size = line.size();
    std::size_t pos = digit0 + 2 * static_cast<std::size_t>(first);
    uint32_t i = 0;
    // Whole pairs.
    if (pos < size) {
        std::size_t pairs = (size - pos) / 2;
        uint32_t whole = static_cast<uint32_t>(std::min<std::size_t>(pairs, count));
        for (; i < whole; ++i, pos += 2) {
            uint8_t hi = kHex[text[pos]];
            uint8_t lo = kHex[text[pos + 1]];
            out[i] = ((hi | lo) & kNotHex) ? 0xFF : static_cast<uint8_t>(hi << 4 | lo);
        }
        if (i < count && pos < size) {
            uint8_t hi = kHex[text[pos]];
            out[i++] = (hi & kNotHex) ? 0xFF : hi;
        }
    }
    if (i < count) std::memset(out + i, 0xFF, count - i);
}

// Where the bytes of a run come from: the hexadecimal digits of a record line, or the raw
// bytes of a file. Copy puts bytes first to first + count - 1 of the source at `out`.
struct HexDigits {
    std::string_view line;
    std::size_t digit0;  // the first digit of data byte 0
    void Copy(uint32_t first, uint32_t count, uint8_t* out) const {
        DecodeBytes(line, digit0, first, count, out);
    }
};
struct RawBytes {
    const uint8_t* data;
    void Copy(uint32_t first, uint32_t count, uint8_t* out) const {
        std::memcpy(out, data + first, count);
    }
};

// Puts data bytes into the image by the group's layout, with the capacity test and the
// page of SNAddr; the same for every form of file.
class ImagePlacer {
public:
    ImagePlacer(ProgramImage& image, ImageLayout layout, uint32_t capacity, uint64_t progressTotal,
                Result& failure, ProgressSink& progress)
        : image_(image),
          layout_(layout),
          capacity_(capacity),
          progressTotal_(progressTotal),
          failure_(failure),
          progress_(progress) {}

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
    bool Finish() {
        if (image_.SerialPagePending) {
            image_.SerialPagePending = 0;
            if (layout_ == ImageLayout::Flat) {
                // The flat image covers the page of SNAddr by its count, when the buffer
                // reaches that far.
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

private:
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
            uint64_t position = uint64_t{image_.PageCount} * kProgressMax / progressTotal_;
            progress_.SetPosition(static_cast<int>(std::min<uint64_t>(position, kProgressMax)));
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

    // The page (or block) of SNAddr joins the page list when the first data byte beyond
    // it arrives. If it is the unit in use, it is there already. If the data byte belongs
    // to the unit in use, the SN unit goes in before that unit, so that the unit's later
    // bytes stay with its earlier ones.
    bool PlaceSerialUnit(uint32_t unit, uint32_t serialUnit) {
        if (unit < serialUnit) return true;
        image_.SerialPagePending = 0;
        if (unit == serialUnit || serialUnit == last_) return true;
        if (!Append(serialUnit)) return false;
        if (unit == last_) SwapLastTwoUnits();
        return true;
    }

    uint32_t UnitPages() const { return layout_ == ImageLayout::Block ? kPagesPerBlock : 1; }

    // Appends the page-list entries of one page (page layout) or one block (block layout).
    bool Append(uint32_t unit) {
        uint32_t pages = UnitPages();
        if (image_.PageCount + pages > kImagePages) {
            // The image is full. Where the capacity test would fail with this count, its
            // message stands; otherwise the file needs more pages than the image holds.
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
    void SwapLastTwoUnits() {
        uint32_t pages = UnitPages();
        std::size_t a = image_.PageCount - 2 * pages;
        std::size_t b = image_.PageCount - pages;
        std::swap_ranges(image_.PageList.begin() + a, image_.PageList.begin() + b,
                         image_.PageList.begin() + b);
        std::swap_ranges(image_.Page(a), image_.Page(b), image_.Page(b));
    }

    bool OverCapacity() const { return image_.PageCount / kPagesPerBlock > capacity_; }

    bool Fail(pellox::Outcome outcome) {
        failure_ = outcome;
        return false;
    }

    ProgramImage& image_;
    ImageLayout layout_;
    uint32_t capacity_;
    uint64_t progressTotal_;
    Result& failure_;
    ProgressSink& progress_;
    uint32_t last_ = kNoUnit;  // the block or page appended last
};

// The lines of an S-record or Intel HEX file: data records go to the placer, parameter
// lines to their handlers.
class RecordReader {
public:
    RecordReader(ProgramImage& image, ImageLayout layout, uint32_t capacity, uint64_t progressTotal,
                 Result& failure, ProgressSink& progress)
        : image_(image),
          failure_(failure),
          placer_(image, layout, capacity, progressTotal, failure, progress) {}

    enum class LinesRead { More, EndRecord, Failed };

    // Reads the lines of `text` that end in a line end, and with `last` the rest of it as
    // the last line, up to an Intel HEX end record. `used` tells how many characters were
    // taken: a file read in pieces goes on with the rest. Failed after a failure whose
    // message has been shown.
    LinesRead ReadLines(std::string_view text, bool last, std::size_t& used) {
        const char* data = text.data();
        std::size_t size = text.size();
        std::size_t pos = 0;
        LinesRead outcome = LinesRead::More;
        while (pos < size) {
            const void* newline = std::memchr(data + pos, '\n', size - pos);
            if (!newline && !last) break;
            std::size_t end = newline ? static_cast<const char*>(newline) - data : size;
            std::string_view line(data + pos, end - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            pos = end + 1;
            LineResult result = HandleLine(line);
            if (result == LineResult::Failed) return LinesRead::Failed;
            if (result == LineResult::EndRecord) {
                outcome = LinesRead::EndRecord;
                break;
            }
        }
        used = std::min(pos, size);
        return outcome;
    }

    // Ends the read once every line has been read. False after a failure (`failure` says
    // which).
    bool Finish() { return placer_.Finish(); }

private:
    enum class LineResult { Next, EndRecord, Failed };

    LineResult HandleLine(std::string_view line) {
        if (line.empty()) return LineResult::Next;
        if (line[0] == ':') return HandleIntelHexLine(line);
        std::string_view mark = Field(line, 0, 2);
        if (mark.size() < 2) return LineResult::Next;
        if (mark[0] == 'S' && mark[1] >= '1' && mark[1] <= '3') {
            // S1, S2, S3: 4, 6 or 8 address digits; the count covers address and checksum.
            uint32_t addressBytes = static_cast<uint32_t>(mark[1] - '1') + 2;
            std::size_t digits = 2 * addressBytes;
            auto count = static_cast<uint16_t>(FieldValue(line, 2, 2) -
                                               static_cast<int64_t>(addressBytes) - 1);
            auto start = static_cast<uint32_t>(FieldValue(line, 4, digits));
            return DataRecord(line, 4 + digits, start, count);
        }
        if (mark == "PL") {
            return HandlePLLine(image_, line, LineForm::SRecord, failure_) ? LineResult::Next
                                                                           : LineResult::Failed;
        }
        if (mark == "SN") HandleSNLine(image_, line, LineForm::SRecord);
        return LineResult::Next;
    }

    LineResult HandleIntelHexLine(std::string_view line) {
        std::string_view mark = Field(line, 1, 2);
        if (mark == "PL") {
            return HandlePLLine(image_, line, LineForm::IntelHex, failure_) ? LineResult::Next
                                                                            : LineResult::Failed;
        }
        if (mark == "SN") {
            HandleSNLine(image_, line, LineForm::IntelHex);
            return LineResult::Next;
        }
        std::string_view type = Field(line, 7, 2);
        if (type == "00") {
            auto count = static_cast<uint16_t>(FieldValue(line, 1, 2));
            uint32_t start = image_.AddressOffset + static_cast<uint32_t>(FieldValue(line, 3, 4));
            return DataRecord(line, 9, start, count);
        }
        if (type == "01") return LineResult::EndRecord;
        if (type == "02" || type == "04") {
            int64_t base = FieldValue(line, 9, 4) * (type == "02" ? 16 : 65536);
            image_.AddressOffset = static_cast<uint32_t>(base + FieldValue(line, 3, 4));
        }
        return LineResult::Next;
    }

    LineResult DataRecord(std::string_view line, std::size_t digit0, uint32_t start,
                          uint32_t count) {
        return placer_.Put(start, count, HexDigits{line, digit0}) ? LineResult::Next
                                                                  : LineResult::Failed;
    }

    ProgramImage& image_;
    Result& failure_;
    ImagePlacer placer_;
};

void ForgetLastRead(ProgramImage& image) {
    image.FileSize = 0;
    image.FileTimeStamp.clear();
    image.LoadedPageCount = 0;
    image.LoadedFilePath.clear();
    image.LoadedBinaryMode = 0;
}

void StartImage(ProgramImage& image) {
    std::fill(image.ImageBuffer.begin(), image.ImageBuffer.end(), uint8_t{0xFF});
    std::fill(image.PageList.begin(), image.PageList.end(), uint32_t{0xFFFFFFFF});
    image.PageCount = 0;
    image.PL = kNoParameter;
    image.SNAddr = kNoParameter;
    image.SNDate = kNoParameter;
    image.SNStar = kNoParameter;
    image.SNMax = kNoParameter;
    image.AddressOffset = 0;
    image.SerialPagePending = 0;
}

// Before a read: the image empty, the progress at 0.
void BeginRead(ProgramImage& image, ProgressSink& progress) {
    ForgetLastRead(image);
    StartImage(image);
    progress.SetPosition(0);
}

// After a read that succeeded: the file it came from, for the next choice to compare with.
void EndRead(ProgramImage& image, const FileStatus& status) {
    image.FileSize = static_cast<uint32_t>(status.size);
    image.FileTimeStamp = status.timeStamp;
    image.LoadedPageCount = image.PageCount;
    image.LoadedFilePath = image.FilePath;
    image.LoadedBinaryMode = image.BinaryMode;
}

RecordReader MakeRecordReader(ProgramImage& image, const FileStatus& status, uint8_t targetGroup,
                              uint32_t programmerCapacity, Result& failure,
                              ProgressSink& progress) {
    return RecordReader(image, LayoutForGroup(targetGroup), programmerCapacity,
                        status.size / kProgressBytesPerStep + 2, failure, progress);
}

// The bytes of each loadable segment of an ELF file, by the same rules as the data records
// of a record file. A failure of the placement names the segment it stopped at.
Result PlaceElfSegments(ProgramImage& image, std::string_view content, const FileStatus& status,
                        uint8_t targetGroup, uint32_t programmerCapacity, ProgressSink& progress) {
    ElfLoads elf = ReadElfLoads(content);
    if (!elf.problems.empty()) return elf.problems.front().result;
    Result failure;
    ImagePlacer placer(image, LayoutForGroup(targetGroup), programmerCapacity,
                       status.size / kProgressBytesPerStep + 2, failure, progress);
    for (const ElfLoad& load : elf.loads) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(load.bytes.data());
        if (!placer.Put(load.address, static_cast<uint32_t>(load.bytes.size()), RawBytes{bytes})) {
            return Result(failure.outcome, DescribeElfLoad(load));
        }
    }
    // What the end finds too large is the reach of the highest segment, the last.
    if (!placer.Finish()) return Result(failure.outcome, DescribeElfLoad(elf.loads.back()));
    return Outcome::Ok;
}

// Hands out `head`, the bytes read first, and then what `readSome` reads.
class AfterHead {
public:
    AfterHead(std::string_view head, const ReadSome& readSome) : head_(head), readSome_(readSome) {}
    std::ptrdiff_t operator()(char* room, std::size_t size) {
        if (head_.empty()) return readSome_(room, size);
        const std::size_t n = std::min(size, head_.size());
        std::memcpy(room, head_.data(), n);
        head_.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    std::string_view head_;
    const ReadSome& readSome_;
};

// A record file read in pieces of kReadPieceBytes through `readSome`, each piece's whole
// lines read as it comes: the file is never held whole, so that a large file costs no more
// memory than its longest line. False on a failed read (nothing told); `read` is false
// after a failure of the reader (`failure` says which).
bool ReadRecordPieces(const ReadSome& readSome, ProgramImage& image, const FileStatus& status,
                      uint8_t targetGroup, uint32_t programmerCapacity, Result& failure,
                      ProgressSink& progress, bool& read) {
    constexpr std::size_t kReadPieceBytes = 64 * 1024;
    std::size_t capacity = kReadPieceBytes;
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t held = 0;  // characters in the buffer not read as lines yet
    BeginRead(image, progress);
    RecordReader reader =
        MakeRecordReader(image, status, targetGroup, programmerCapacity, failure, progress);
    read = false;
    for (;;) {
        if (held == capacity) {
            // A line longer than the buffer.
            auto grown = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(grown.get(), buffer.get(), held);
            buffer = std::move(grown);
            capacity *= 2;
        }
        const std::ptrdiff_t got = readSome(buffer.get() + held, capacity - held);
        if (got < 0) return false;
        held += static_cast<std::size_t>(got);
        const bool last = got == 0;
        std::size_t used = 0;
        auto outcome = reader.ReadLines(std::string_view(buffer.get(), held), last, used);
        if (outcome == RecordReader::LinesRead::Failed) return true;
        if (outcome == RecordReader::LinesRead::EndRecord || last) break;
        std::memmove(buffer.get(), buffer.get() + used, held - used);
        held -= used;
    }
    read = reader.Finish();
    if (read) EndRead(image, status);
    return true;
}

}  // namespace

Result ReadImageData(ProgramImage& image, std::string_view content, const FileStatus& status,
                     uint8_t targetGroup, uint32_t programmerCapacity, ProgressSink& progress) {
    BeginRead(image, progress);
    Result failure;
    if (image.BinaryMode) {
        if (content.size() > kImageBufferSize) return Outcome::FirmwareTooLarge;
        std::memcpy(image.ImageBuffer.data(), content.data(), content.size());
        // A last partial page goes out too, its tail left at 0xFF.
        image.PageCount =
            static_cast<uint16_t>((content.size() + kImagePageSize - 1) / kImagePageSize);
    } else if (StartsLikeElf(content)) {
        Result placed =
            PlaceElfSegments(image, content, status, targetGroup, programmerCapacity, progress);
        if (placed.HasMessage()) return placed;
    } else {
        RecordReader reader =
            MakeRecordReader(image, status, targetGroup, programmerCapacity, failure, progress);
        std::size_t used = 0;
        if (reader.ReadLines(content, true, used) == RecordReader::LinesRead::Failed ||
            !reader.Finish()) {
            return failure;
        }
    }
    EndRead(image, status);
    return Outcome::Ok;
}

Result ReadImageFile(ProgramImage& image, uint8_t targetGroup, uint32_t programmerCapacity,
                     ProgressSink& progress) {
    ForgetLastRead(image);
    Result read = Outcome::CanNotReadFile;
    FileReadOutcome outcome;
    if (image.BinaryMode) {
        // A firmware file is taken whole: it goes to the image as it is.
        FileContent file;
        outcome = ReadRegularFile(image.FilePath, file);
        if (outcome == FileReadOutcome::Read) {
            read = ReadImageData(image, std::string_view(file.data.get(), file.length), file.status,
                                 targetGroup, programmerCapacity, progress);
        }
    } else {
        bool whole = false;
        Result failure;
        outcome = ReadRegularFileWith(
            image.FilePath, [&](const FileStatus& status, const ReadSome& readSome) {
                // The first bytes tell an ELF file, which is read whole, from a record file,
                // which is read in pieces.
                char head[kElfMagic.size()];
                std::size_t held = 0;
                while (held < sizeof head) {
                    const std::ptrdiff_t got = readSome(head + held, sizeof head - held);
                    if (got < 0) return false;
                    if (got == 0) break;
                    held += static_cast<std::size_t>(got);
                }
                AfterHead rest(std::string_view(head, held), readSome);
                if (!StartsLikeElf(std::string_view(head, held))) {
                    return ReadRecordPieces(rest, image, status, targetGroup, programmerCapacity,
                                            failure, progress, whole);
                }
                FileContent file;
                if (!ReadUntilEnd(static_cast<std::size_t>(status.size), file, rest)) return false;
                failure = ReadImageData(image, std::string_view(file.data.get(), file.length),
                                        status, targetGroup, programmerCapacity, progress);
                whole = !failure.HasMessage();
                return true;
            });
        read = whole ? Result(Outcome::Ok) : failure;
    }
    switch (outcome) {
        case FileReadOutcome::CannotOpen:
            return Outcome::CanNotOpenFile;
        case FileReadOutcome::CannotRead:
            return Outcome::CanNotReadFile;
        case FileReadOutcome::Read:
            break;
    }
    return read;
}

}  // namespace pellox
