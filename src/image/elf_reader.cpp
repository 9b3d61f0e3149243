#include "image/elf_reader.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "image/elf_headers.h"
#include "image/image_reader.h"

namespace pellox {
namespace {

constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 32;  // one past the last 32-bit address

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// The end is inclusive, so `size` must be at least 1: 0x1000 with 0x20 bytes gives
// 0x00001000-0x0000101F.
std::string Range(uint64_t first, uint64_t size) {
    return Hex(first) + "-" + Hex(first + size - 1);
}

std::string SegmentName(std::size_t index) {
    return "Segment " + std::to_string(index);
}

}  // namespace

std::string DescribeElfLoad(const ElfLoad& load) {
    return "(segment " + std::to_string(load.segment) + ", addresses " +
           Range(load.address, load.bytes.size()) + ")";
}

ElfLoads ReadElfLoads(std::string_view content) {
    ElfLoads result;
    ElfHeaders headers = ReadElfHeaders(content);
    if (headers.failure) {
        result.problems.push_back(*headers.failure);
        return result;
    }
    const uint64_t size = content.size();
    for (const ElfSegmentHeader& h : headers.loads) {
        if (h.fileSize == 0) continue;  // memory that is only zero-filled
        // Compared by subtraction because offset + fileSize could wrap in 64 bits; the first test
        // keeps size - offset from going below zero. In a file of 100 bytes, 20 bytes from offset
        // 90 fail, as 20 > 10.
        if (h.offset > size || h.fileSize > size - h.offset) {
            result.problems.push_back(
                {h.index, Result(Outcome::ElfSegmentPastEnd,
                                 SegmentName(h.index) + " holds " + Hex(h.fileSize) +
                                     " bytes from file byte " + Hex(h.offset) + "; the file has " +
                                     Hex(size) + " bytes.")});
            continue;
        }
        // A segment may end exactly at 2^32: 0x10 bytes from 0xFFFFFFF0 pass, 0x11 do not. Passing
        // also makes the cast to uint32_t below lossless.
        if (h.physicalAddress >= kAddressSpaceEnd ||
            h.fileSize > kAddressSpaceEnd - h.physicalAddress) {
            result.problems.push_back(
                {h.index, Result(Outcome::AddressOutOfRange,
                                 SegmentName(h.index) + " holds " + Hex(h.fileSize) +
                                     " bytes from physical address " + Hex(h.physicalAddress) +
                                     ", past the 32-bit addresses of a target.")});
            continue;
        }
        result.loads.push_back({h.index, static_cast<uint32_t>(h.physicalAddress),
                                content.substr(h.offset, h.fileSize)});
    }
    // Rising addresses, as a record file lists them; each segment against the one before it
    // that reaches furthest.
    std::stable_sort(result.loads.begin(), result.loads.end(),
                     [](const ElfLoad& a, const ElfLoad& b) { return a.address < b.address; });
    const ElfLoad* furthest = nullptr;
    for (const ElfLoad& load : result.loads) {
        auto end = [](const ElfLoad& l) { return uint64_t{l.address} + l.bytes.size(); };
        // The neighbour before is not enough: with segments at 0x1000-0x1FFF, 0x1100-0x11FF and
        // 0x1800-0x18FF, the third overlaps only the first. As addresses rise, load.address is
        // itself the first address both hold. Segments that merely touch pass.
        if (furthest && end(*furthest) > load.address) {
            const std::size_t first = std::min(furthest->segment, load.segment);
            const std::size_t second = std::max(furthest->segment, load.segment);
            result.problems.push_back(
                {second,
                 Result(Outcome::ElfSegmentsOverlap,
                        "Segments " + std::to_string(first) + " and " + std::to_string(second) +
                            " both hold address " + Hex(load.address) + ".")});
        }
        if (!furthest || end(load) > end(*furthest)) furthest = &load;
    }
    // A caller gets all the segments or none, never a partial image.
    if (!result.problems.empty()) result.loads.clear();
    return result;
}

Result PlaceElfSegments(std::string_view content, ImagePlacer& placer, Result& failure) {
    ElfLoads elf = ReadElfLoads(content);
    if (!elf.problems.empty()) return elf.problems.front().result;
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

std::vector<ElfProblem> CheckElfFile(std::string_view content, uint8_t targetGroup,
                                     uint32_t programmerCapacity) {
    std::vector<ElfProblem> problems = ReadElfLoads(content).problems;
    if (!problems.empty()) return problems;
    auto image = std::make_unique<ProgramImage>();
    NoProgress progress;
    Result read = ReadImageData(*image, content, FileStatus{content.size(), {}}, targetGroup,
                                programmerCapacity, progress);
    if (read.HasMessage()) problems.push_back({std::nullopt, std::move(read)});
    return problems;
}

}  // namespace pellox
