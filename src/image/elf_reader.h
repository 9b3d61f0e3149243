// ELF executables as the linkers of the RL78, RX and RA toolchains write them (.elf, .abs,
// .axf): the bytes of their loadable segments, each at its physical address. The image
// reader takes a file for ELF by its first four bytes, whatever its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"
#include "image/image_placer.h"

namespace pellox {

inline constexpr std::string_view kElfMagic{
    "\x7F"
    "ELF",
    4};

// True when `content` starts with the ELF magic bytes.
inline bool StartsLikeElf(std::string_view content) {
    return content.substr(0, kElfMagic.size()) == kElfMagic;
}

// What is wrong with an ELF file: the outcome, whose detail says where.
struct ElfProblem {
    std::optional<std::size_t> segment;  // the program header at fault, counted from 0
    Result result;
};

// The file bytes of one loadable segment and where they go.
struct ElfLoad {
    std::size_t segment = 0;  // its program header, counted from 0 as readelf -l counts
    uint32_t address = 0;     // the physical address of its first byte
    std::string_view bytes;   // its file size's bytes, within the file's content
};

struct ElfLoads {
    std::vector<ElfLoad> loads;        // rising addresses; segments without file bytes left out
    std::vector<ElfProblem> problems;  // every problem found; loads is empty when any is
};

// The loadable segments (PT_LOAD) of the ELF file `content`: 32- or 64-bit, little- or
// big-endian, their file size only (memory that is only zero-filled is not programmed).
// Problems: a file cut short within its headers, a segment whose bytes run past the end of
// the file or past the 32-bit addresses, segments whose bytes overlap, a damaged header.
// `content` must outlive the result.
ElfLoads ReadElfLoads(std::string_view content);

// Puts the bytes of each loadable segment of `content` through `placer`, by the same rules
// as the data records of a record file, and finishes the placement. Ok, or the first problem
// of the file, or the placement's failure (`failure`) with the segment it stopped at.
Result PlaceElfSegments(std::string_view content, ImagePlacer& placer, Result& failure);

// The strict reading of an ELF file: every problem of ReadElfLoads and, when there is none,
// why the image reader cannot place the segments for `targetGroup` within
// `programmerCapacity` (KB), naming the segment at fault. Empty when the file reads.
std::vector<ElfProblem> CheckElfFile(std::string_view content, uint8_t targetGroup,
                                     uint32_t programmerCapacity);

// The detail that names a segment and its physical addresses, e.g.
// "(segment 2, addresses 0x08000000-0x0800003F)".
std::string DescribeElfLoad(const ElfLoad& load);

}  // namespace pellox
