// The program headers of an ELF file, read straight from its bytes by the published ELF
// layout: the same code on every platform, no system header and no library. Only what the
// image needs is decoded: the identification, the few fields of the ELF header that locate
// the program header table, and the type, offset, physical address and file size of each
// entry (and, when the file keeps its program header count there, section header 0).
//
// Every field is read from a piece of the content whose length has been checked against
// the structure it holds, and every sum of an offset and a size is checked against the
// content's size without overflow.
#include "image/elf_headers.h"

#include <string>

namespace pellox {
namespace {

// The identification bytes (e_ident) at the start of every ELF file.
constexpr std::size_t kIdentClass = 4;    // EI_CLASS
constexpr std::size_t kIdentData = 5;     // EI_DATA
constexpr std::size_t kIdentVersion = 6;  // EI_VERSION
constexpr unsigned kClass32 = 1;          // ELFCLASS32
constexpr unsigned kClass64 = 2;          // ELFCLASS64
constexpr unsigned kLittleEndian = 1;     // ELFDATA2LSB
constexpr unsigned kBigEndian = 2;        // ELFDATA2MSB
constexpr unsigned kCurrentVersion = 1;   // EV_CURRENT, the only version there is

constexpr uint64_t kLoadType = 1;  // PT_LOAD
// An e_phnum of PN_XNUM says that the count did not fit in 16 bits: section header 0 keeps
// it in its sh_info.
constexpr uint64_t kCountInSection = 0xFFFF;

// One field of a structure: where it starts and how many bytes it has.
struct Field {
    std::size_t offset;
    std::size_t size;
};

// The structures of one ELF class, as far as the reader needs them: the ELF header
// (Elf32_Ehdr, Elf64_Ehdr), a program header (Elf32_Phdr, Elf64_Phdr) and a section header
// (Elf32_Shdr, Elf64_Shdr).
struct ClassLayout {
    const char* bits;  // for the messages

    std::size_t headerSize;
    Field phoff, shoff, phentsize, phnum, shentsize;

    std::size_t programEntrySize;
    Field type, offset, paddr, filesz;

    std::size_t sectionEntrySize;
    Field info;
};

constexpr ClassLayout kLayout32{
    .bits = "32",
    .headerSize = 52,
    .phoff = {28, 4},
    .shoff = {32, 4},
    .phentsize = {42, 2},
    .phnum = {44, 2},
    .shentsize = {46, 2},
    .programEntrySize = 32,
    .type = {0, 4},
    .offset = {4, 4},
    .paddr = {12, 4},
    .filesz = {16, 4},
    .sectionEntrySize = 40,
    .info = {28, 4},
};

constexpr ClassLayout kLayout64{
    .bits = "64",
    .headerSize = 64,
    .phoff = {32, 8},
    .shoff = {40, 8},
    .phentsize = {54, 2},
    .phnum = {56, 2},
    .shentsize = {58, 2},
    .programEntrySize = 56,
    .type = {0, 4},
    .offset = {8, 8},
    .paddr = {24, 8},
    .filesz = {32, 8},
    .sectionEntrySize = 64,
    .info = {44, 4},
};

constexpr bool Within(Field f, std::size_t structureSize) {
    return f.size <= 8 && f.offset + f.size <= structureSize;
}
constexpr bool FieldsWithin(const ClassLayout& l) {
    return Within(l.phoff, l.headerSize) && Within(l.shoff, l.headerSize) &&
           Within(l.phentsize, l.headerSize) && Within(l.phnum, l.headerSize) &&
           Within(l.shentsize, l.headerSize) && Within(l.type, l.programEntrySize) &&
           Within(l.offset, l.programEntrySize) && Within(l.paddr, l.programEntrySize) &&
           Within(l.filesz, l.programEntrySize) && Within(l.info, l.sectionEntrySize) &&
           kIdentVersion < l.headerSize;
}
// Reading a field of a structure never leaves the structure's bytes.
static_assert(FieldsWithin(kLayout32) && FieldsWithin(kLayout64));

// The bytes of one structure, in the file's byte order: a piece of the content as long as
// the structure, cut only after its place has been checked against the content's size.
class Structure {
public:
    Structure(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    uint64_t Get(Field f) const {
        uint64_t value = 0;
        for (std::size_t i = 0; i < f.size; ++i) {
            const std::size_t at = f.offset + (bigEndian_ ? i : f.size - 1 - i);
            value = value << 8 | static_cast<unsigned char>(bytes_[at]);
        }
        return value;
    }

private:
    std::string_view bytes_;
    bool bigEndian_;
};

// True when `count` structures of `size` bytes from byte `start` lie within `contentSize`
// bytes. `count` is at most 2^32 and `size` below 2^16, so their product cannot overflow.
bool FitsIn(uint64_t contentSize, uint64_t start, uint64_t count, uint64_t size) {
    return start <= contentSize && count <= (contentSize - start) / size;
}

// The end that a header gives a run of structures, for a message: where they start when
// that is past the content already (their end could overflow), else where they end.
uint64_t EndOf(uint64_t contentSize, uint64_t start, uint64_t count, uint64_t size) {
    return start > contentSize ? start : start + count * size;
}

ElfHeaders Failure(Outcome outcome, std::string detail) {
    ElfHeaders headers;
    headers.failure = ElfProblem{std::nullopt, Result(outcome, std::move(detail))};
    return headers;
}

// The program header count that section header 0 keeps, or why it cannot be read.
struct SectionCount {
    uint64_t count = 0;
    std::optional<ElfHeaders> failure;
};

SectionCount CountFromSectionZero(std::string_view content, const Structure& header,
                                  const ClassLayout& layout, bool bigEndian) {
    const uint64_t size = content.size();
    const uint64_t start = header.Get(layout.shoff);
    const uint64_t entrySize = header.Get(layout.shentsize);
    if (start == 0) {
        return {0, Failure(Outcome::ElfDamaged,
                           "Its program header count is kept in section header 0, but it has "
                           "no section headers.")};
    }
    if (entrySize != layout.sectionEntrySize) {
        return {0, Failure(Outcome::ElfDamaged, "Its section header entries have " +
                                                    std::to_string(entrySize) + " bytes; a " +
                                                    layout.bits + "-bit file's have " +
                                                    std::to_string(layout.sectionEntrySize) + ".")};
    }
    if (!FitsIn(size, start, 1, entrySize)) {
        return {0, Failure(Outcome::ElfCutShort,
                           "Its section header 0, which keeps the program header count, ends "
                           "at byte " +
                               std::to_string(EndOf(size, start, 1, entrySize)) +
                               "; the file has " + std::to_string(size) + ".")};
    }
    const Structure section(content.substr(start, entrySize), bigEndian);
    return {section.Get(layout.info), std::nullopt};
}

}  // namespace

ElfHeaders ReadElfHeaders(std::string_view content) {
    const std::size_t size = content.size();
    // The identification bytes say the class and the byte order; the header's size follows
    // from the class.
    const unsigned elfClass =
        size > kIdentClass ? static_cast<unsigned char>(content[kIdentClass]) : 0;
    const unsigned byteOrder =
        size > kIdentData ? static_cast<unsigned char>(content[kIdentData]) : 0;
    if (size > kIdentClass && elfClass != kClass32 && elfClass != kClass64) {
        return Failure(Outcome::ElfDamaged, "Its class byte is " + std::to_string(elfClass) +
                                                ": neither 1 (32-bit) nor 2 (64-bit).");
    }
    if (size > kIdentData && byteOrder != kLittleEndian && byteOrder != kBigEndian) {
        return Failure(Outcome::ElfDamaged, "Its byte-order byte is " + std::to_string(byteOrder) +
                                                ": neither 1 (little-endian) nor 2 (big-endian).");
    }
    const ClassLayout& layout = elfClass == kClass64 ? kLayout64 : kLayout32;
    if (size < layout.headerSize) {
        return Failure(Outcome::ElfCutShort,
                       "Its header needs " + std::to_string(layout.headerSize) +
                           " bytes; the file has " + std::to_string(size) + ".");
    }
    const unsigned version = static_cast<unsigned char>(content[kIdentVersion]);
    if (version != kCurrentVersion) {
        return Failure(Outcome::ElfDamaged, "Its version byte is " + std::to_string(version) +
                                                ": ELF has only version 1.");
    }
    const bool bigEndian = byteOrder == kBigEndian;
    const Structure header(content.substr(0, layout.headerSize), bigEndian);

    uint64_t count = header.Get(layout.phnum);
    if (count == kCountInSection) {
        SectionCount fromSection = CountFromSectionZero(content, header, layout, bigEndian);
        if (fromSection.failure) return std::move(*fromSection.failure);
        count = fromSection.count;
    }
    if (count == 0) return {};
    const uint64_t entrySize = header.Get(layout.phentsize);
    if (entrySize != layout.programEntrySize) {
        return Failure(Outcome::ElfDamaged, "Its program header entries have " +
                                                std::to_string(entrySize) + " bytes; a " +
                                                layout.bits + "-bit file's have " +
                                                std::to_string(layout.programEntrySize) + ".");
    }
    const uint64_t start = header.Get(layout.phoff);
    if (!FitsIn(size, start, count, entrySize)) {
        return Failure(Outcome::ElfCutShort,
                       "Its program headers end at byte " +
                           std::to_string(EndOf(size, start, count, entrySize)) +
                           "; the file has " + std::to_string(size) + ".");
    }

    ElfHeaders headers;
    for (std::size_t i = 0; i < count; ++i) {
        const Structure entry(content.substr(start + i * entrySize, entrySize), bigEndian);
        if (entry.Get(layout.type) != kLoadType) continue;
        headers.loads.push_back(
            {i, entry.Get(layout.offset), entry.Get(layout.filesz), entry.Get(layout.paddr)});
    }
    return headers;
}

}  // namespace pellox
