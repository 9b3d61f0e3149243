// The image reader on arbitrary file contents. The first byte picks the reading (block,
// flat or page layout, or raw binary), the second the box's capacity; the rest is the
// file: records, or an ELF file when it starts with the ELF magic bytes. Bytes must never
// be stored past the image, and no input may hang the read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "image/elf_reader.h"
#include "image/image_reader.h"
#include "image/record_check.h"
#include "session/session_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace pellox;
    if (size < 2) return 0;
    static constexpr uint8_t kGroups[] = {group::kRL78, group::kRL78G10, group::kRX1xx,
                                          group::kRA6};
    static constexpr uint32_t kCapacities[] = {1, 640, 2048, 4096};
    static auto image = std::make_unique<ProgramImage>();  // 2 MB: made once
    uint8_t group = kGroups[data[0] & 3];
    image->BinaryMode = (data[0] & 4) ? 1 : 0;
    uint32_t capacity = kCapacities[data[1] & 3];
    std::string_view content(reinterpret_cast<const char*>(data + 2), size - 2);
    NoProgress progress;
    FileStatus status{content.size(), "20240101000000"};
    const Result read = ReadImageData(*image, content, status, group, capacity, progress);
    const bool ok = read.Succeeded();
    // A failed read always says why.
    if (!ok && !read.HasMessage()) std::abort();
    if (image->PageCount > kImagePages) std::abort();
    if (ok && image->LoadedPageCount != image->PageCount) std::abort();
    if (ok && !image->BinaryMode && image->PageCount / 4 > capacity) std::abort();
    // The strict reading of an ELF file finds a problem exactly when the read fails.
    if (!image->BinaryMode && StartsLikeElf(content)) {
        if (CheckElfFile(content, group, capacity).empty() != ok) std::abort();
        return 0;
    }
    // The strict reading of the same text: bounded, every problem on a line of the text.
    const auto problems = CheckRecords(content, 64);
    if (problems.size() > 65) std::abort();
    for (const RecordProblem& p : problems) {
        if (p.line == 0 || p.line > content.size() + 1) std::abort();
    }
    return 0;
}
