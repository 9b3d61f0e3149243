#include "image/image_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "image/elf_reader.h"
#include "image/image_placer.h"
#include "image/record_file_reader.h"

namespace pellox {
namespace {

constexpr uint32_t kProgressBytesPerStep = 512;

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

// The bar counts one step a placed page, out of about one a 512 bytes of the file.
uint64_t ProgressTotal(const FileStatus& status) {
    return status.size / kProgressBytesPerStep + 2;
}

RecordFileReader MakeRecordReader(ProgramImage& image, const FileStatus& status,
                                  uint8_t targetGroup, uint32_t programmerCapacity, Result& failure,
                                  ProgressSink& progress) {
    return RecordFileReader(image, LayoutForGroup(targetGroup), programmerCapacity,
                            ProgressTotal(status), failure, progress);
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
    RecordFileReader reader =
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
        if (outcome == RecordFileReader::LinesRead::Failed) return true;
        if (outcome == RecordFileReader::LinesRead::EndRecord || last) break;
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
        ImagePlacer placer(image, LayoutForGroup(targetGroup), programmerCapacity,
                           ProgressTotal(status), failure, progress);
        Result placed = PlaceElfSegments(content, placer, failure);
        if (placed.HasMessage()) return placed;
    } else {
        RecordFileReader reader =
            MakeRecordReader(image, status, targetGroup, programmerCapacity, failure, progress);
        std::size_t used = 0;
        if (reader.ReadLines(content, true, used) == RecordFileReader::LinesRead::Failed ||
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
