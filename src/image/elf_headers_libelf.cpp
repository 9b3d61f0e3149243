// The ELF headers through libelf (elfutils): its gelf interface gives the headers of 32- and
// 64-bit files of either byte order in one form. libelf is laxer about the counts a file
// gives than we may be (it shortens a program header table that runs past the file's end
// instead of failing), so the sizes are checked here before it is asked for the entries.
#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "image/elf_headers.h"

namespace pellox {
namespace {

ElfHeaders Failure(Outcome outcome, std::string detail) {
    ElfHeaders headers;
    headers.failure = ElfProblem{std::nullopt, Result(outcome, std::move(detail))};
    return headers;
}

ElfHeaders Damaged(const std::string& what) {
    const char* reason = elf_errmsg(-1);
    return Failure(Outcome::ElfDamaged,
                   what + (reason ? std::string(" (libelf: ") + reason + ")." : std::string(".")));
}

struct ElfEnd {
    void operator()(Elf* elf) const { elf_end(elf); }
};

// libelf over a copy of the first `size` bytes of a file: it may convert the data it is
// given in place, and it needs no more than the headers it is asked for. (A copy of the
// whole file would cost as much again as reading it, in memory touched for the first time.)
class ElfPrefix {
public:
    ElfPrefix(std::string_view content, std::size_t size)
        : bytes_(std::make_unique_for_overwrite<char[]>(size)) {
        std::memcpy(bytes_.get(), content.data(), size);
        elf_.reset(elf_memory(bytes_.get(), size));
        if (elf_ && elf_kind(elf_.get()) != ELF_K_ELF) elf_.reset();
    }
    Elf* get() const { return elf_.get(); }

private:
    std::unique_ptr<char[]> bytes_;
    std::unique_ptr<Elf, ElfEnd> elf_;
};

}  // namespace

ElfHeaders ReadElfHeaders(std::string_view content) {
    const std::size_t size = content.size();
    // The identification bytes say the class and the byte order; the header's size follows
    // from the class.
    const unsigned char elfClass = size > EI_CLASS ? content[EI_CLASS] : ELFCLASSNONE;
    const unsigned char byteOrder = size > EI_DATA ? content[EI_DATA] : ELFDATANONE;
    if (size > EI_CLASS && elfClass != ELFCLASS32 && elfClass != ELFCLASS64) {
        return Failure(Outcome::ElfDamaged, "Its class byte is " + std::to_string(elfClass) +
                                                ": neither 1 (32-bit) nor 2 (64-bit).");
    }
    if (size > EI_DATA && byteOrder != ELFDATA2LSB && byteOrder != ELFDATA2MSB) {
        return Failure(Outcome::ElfDamaged, "Its byte-order byte is " + std::to_string(byteOrder) +
                                                ": neither 1 (little-endian) nor 2 (big-endian).");
    }
    const bool is64 = elfClass == ELFCLASS64;
    const std::size_t headerSize = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (size < headerSize) {
        return Failure(Outcome::ElfCutShort, "Its header needs " + std::to_string(headerSize) +
                                                 " bytes; the file has " + std::to_string(size) +
                                                 ".");
    }

    if (elf_version(EV_CURRENT) == EV_NONE) return Damaged("libelf cannot be used");
    GElf_Ehdr header;
    {
        const ElfPrefix start(content, headerSize);
        if (!start.get() || !gelf_getehdr(start.get(), &header)) {
            return Damaged("Its header does not read");
        }
    }

    // A count of PN_XNUM or more is kept in the first section header, anywhere in the file.
    const bool countInSection = header.e_phnum == PN_XNUM;
    uint64_t count = header.e_phnum;
    if (countInSection) {
        const ElfPrefix whole(content, size);
        GElf_Shdr first;
        Elf_Scn* section = whole.get() ? elf_getscn(whole.get(), 0) : nullptr;
        if (!section || !gelf_getshdr(section, &first)) {
            return Damaged("Its program header count, kept in section 0, does not read");
        }
        count = first.sh_info;
    }
    if (count == 0) return {};
    const std::size_t entrySize = is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
    if (header.e_phentsize != entrySize) {
        return Failure(Outcome::ElfDamaged, "Its program header entries have " +
                                                std::to_string(header.e_phentsize) + " bytes; a " +
                                                (is64 ? "64" : "32") + "-bit file's have " +
                                                std::to_string(entrySize) + ".");
    }
    if (header.e_phoff > size || count > (size - header.e_phoff) / entrySize) {
        // The end as the header gives it, without overflow: both factors are far below 2^32.
        const unsigned long long end =
            header.e_phoff > size ? header.e_phoff : header.e_phoff + count * entrySize;
        return Failure(Outcome::ElfCutShort, "Its program headers end at byte " +
                                                 std::to_string(end) + "; the file has " +
                                                 std::to_string(size) + ".");
    }
    // The header and the table, wherever the table lies.
    const ElfPrefix table(
        content,
        countInSection ? size : std::max<uint64_t>(headerSize, header.e_phoff + count * entrySize));
    Elf* elf = table.get();
    std::size_t libelfCount = 0;
    if (!elf || elf_getphdrnum(elf, &libelfCount) != 0 || libelfCount != count) {
        return Damaged("Its program header count does not read");
    }

    ElfHeaders headers;
    for (std::size_t i = 0; i < count; ++i) {
        GElf_Phdr entry;
        if (!gelf_getphdr(elf, static_cast<int>(i), &entry)) {
            return Damaged("Program header " + std::to_string(i) + " does not read");
        }
        if (entry.p_type != PT_LOAD) continue;
        headers.loads.push_back({i, entry.p_offset, entry.p_filesz, entry.p_paddr});
    }
    return headers;
}

}  // namespace pellox
