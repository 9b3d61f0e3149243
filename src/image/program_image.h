// The in-memory image of the chosen file: 256-byte pages and, for each, the box page it
// belongs to. One record for the whole run, owned by the application object.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/page_memory.h"

namespace pellox {

inline constexpr std::size_t kImagePageSize = 256;
inline constexpr std::size_t kImagePages = 8193;
inline constexpr std::size_t kImageBufferSize = kImagePages * kImagePageSize;  // 2,097,408
inline constexpr uint32_t kNoParameter = 0xFFFFFFFF;

struct ProgramImage {
    ProgramImage() : ImageBuffer(kImageBufferSize, 0), PageList(kImagePages, 0) {}

    // kImageBufferSize bytes; page i at i * 256. Every read fills it whole: its memory is
    // mapped at once.
    std::vector<uint8_t, FilledAtOnceAllocator<uint8_t>> ImageBuffer;
    std::vector<uint32_t> PageList;  // kImagePages entries: box page of image page i
    uint16_t PageCount = 0;          // pages in use; Write counts it down
    uint16_t LoadedPageCount = 0;    // PageCount of the last file read

    std::string FilePath;
    std::string FileTitle;      // file name without folder and last extension
    std::string FileTimeStamp;  // "%Y%m%d%H%M%S", local time, of the last file read
    uint32_t FileSize = 0;      // low 32 bits of the size of the last file read
    // Path and reading mode of the last file read. A repeated choice must match them as
    // well as size and time stamp, so that neither another file of the same size and
    // second nor the same file in the other mode is taken as the image in the buffer.
    std::string LoadedFilePath;
    uint8_t LoadedBinaryMode = 0;
    uint8_t BinaryMode = 0;      // 1: the next read takes the file as raw firmware bytes
    uint32_t AddressOffset = 0;  // Intel HEX base address (record types 02 and 04)
    uint8_t SerialPagePending = 0;

    uint32_t PL = 0;
    uint32_t SNAddr = 0;
    uint32_t SNDate = 0;
    uint32_t SNStar = 0;
    uint32_t SNMax = 0;

    uint8_t* Page(std::size_t i) { return ImageBuffer.data() + i * kImagePageSize; }
    const uint8_t* Page(std::size_t i) const { return ImageBuffer.data() + i * kImagePageSize; }
};

}  // namespace pellox
