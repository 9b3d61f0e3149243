// The program headers of an ELF file, decoded whatever its class and byte order, by a
// reader of our own (elf_headers.cpp) that every platform builds alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "image/elf_reader.h"

namespace pellox {

// One PT_LOAD entry of the program header table, as the file gives it.
struct ElfSegmentHeader {
    std::size_t index = 0;  // in the program header table, from 0
    uint64_t offset = 0;    // of its bytes in the file
    uint64_t fileSize = 0;
    uint64_t physicalAddress = 0;
};

struct ElfHeaders {
    std::vector<ElfSegmentHeader> loads;  // in the order of the table
    // A file whose headers cannot be read whole: cut short within them or damaged. The
    // loads are then empty.
    std::optional<ElfProblem> failure;
};

// Decodes the ELF header and every program header of `content`, which starts with the ELF
// magic bytes. Never reads past the content; the headers must lie within it.
ElfHeaders ReadElfHeaders(std::string_view content);

}  // namespace pellox
