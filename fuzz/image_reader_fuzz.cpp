// The image reader on arbitrary file contents. The first byte picks the reading (block,
// flat or page layout, or raw binary), the second the box's capacity; the rest is the
// file: records, or an ELF file when it starts with the ELF magic bytes. Bytes must never
// be stored past the image, and no input may hang the read. Of an ELF file, the program
// headers as the reader decodes them are checked too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "image/elf_headers.h"
#include "image/elf_reader.h"
#include "image/image_reader.h"
#include "image/record_check.h"
#include "session/session_settings.h"

namespace {

bool SameLoads(const pellox::ElfHeaders& a, const pellox::ElfHeaders& b) {
    if (a.loads.size() != b.loads.size()) return false;
    for (std::size_t i = 0; i < a.loads.size(); ++i) {
        const pellox::ElfSegmentHeader &x = a.loads[i], &y = b.loads[i];
        if (x.index != y.index || x.offset != y.offset || x.fileSize != y.fileSize ||
            x.physicalAddress != y.physicalAddress) {
            return false;
        }
    }
    return true;
}

// A failure has no loads; the loads follow the table's order; and a file that reads gives
// the same loads with bytes after it, so that nothing but the headers it names was read.
void CheckElfHeaders(std::string_view content) {
    const pellox::ElfHeaders headers = pellox::ReadElfHeaders(content);
    if (headers.failure && !headers.loads.empty()) std::abort();
    for (std::size_t i = 1; i < headers.loads.size(); ++i) {
        if (headers.loads[i].index <= headers.loads[i - 1].index) std::abort();
    }
    if (headers.failure) return;
    const std::string longer = std::string(content) + std::string(64, '\xA5');
    const pellox::ElfHeaders again = pellox::ReadElfHeaders(longer);
    if (again.failure || !SameLoads(headers, again)) std::abort();
}

}  // namespace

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
        CheckElfHeaders(content);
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
