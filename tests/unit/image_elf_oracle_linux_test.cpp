// The ELF reader against an independent decoder of the same headers, over every ELF file
// that the tests link (support/elf_files.h), the same files with their program header
// count kept in section header 0, and every variant of them with one byte of the header or
// of the program header table changed.
//
// The decoder is libelf of elfutils, through its class-independent gelf interface. Rather
// than `readelf -lW`, whose output would have to be parsed (its columns change width with
// the class, and a parser of our own could share a mistake with the reader), libelf gives
// the fields as numbers, and it runs in the test's process, which makes the thousands of
// damaged variants cheap. Only this test links it.
#include <gelf.h>
#include <gtest/gtest.h>
#include <libelf.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/elf_headers.h"
#include "support/elf_files.h"
#include "unit/image_fixture.h"

namespace pellox::testing {
namespace {

struct Load {
    uint64_t index, offset, fileSize, physicalAddress;
    bool operator==(const Load&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Load& l) {
    return out << "{" << l.index << ", " << l.offset << ", " << l.fileSize << ", "
               << l.physicalAddress << "}";
}

std::optional<std::vector<Load>> Ours(const std::string& file) {
    const ElfHeaders headers = ReadElfHeaders(file);
    if (headers.failure) return std::nullopt;
    std::vector<Load> loads;
    for (const ElfSegmentHeader& h : headers.loads) {
        loads.push_back({h.index, h.offset, h.fileSize, h.physicalAddress});
    }
    return loads;
}

struct ElfEnd {
    void operator()(Elf* elf) const { elf_end(elf); }
};

// The loads as libelf reads them, or nullopt when it does not read the program header
// table. Where libelf is laxer than the image reader means to be, the reader's rules are
// applied to libelf's fields: the table must lie wholly within the file (libelf gives the
// entries that do), and a count kept in section header 0 needs section headers of their
// class's size with section 0 within the file (libelf takes any size).
std::optional<std::vector<Load>> Oracle(std::string file) {
    // libelf may convert the bytes it is given in place: `file` is a copy.
    std::unique_ptr<Elf, ElfEnd> elf(elf_memory(file.data(), file.size()));
    GElf_Ehdr header;
    std::size_t count = 0;
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF || !gelf_getehdr(elf.get(), &header) ||
        elf_getphdrnum(elf.get(), &count) != 0) {
        return std::nullopt;
    }
    auto within = [&file](uint64_t start, uint64_t n, uint64_t size) {
        return start <= file.size() && n <= (file.size() - start) / size;
    };
    if (header.e_phnum == PN_XNUM) {
        const std::size_t sectionSize = gelf_fsize(elf.get(), ELF_T_SHDR, 1, EV_CURRENT);
        if (header.e_shentsize != sectionSize || header.e_shoff == 0 ||
            !within(header.e_shoff, 1, sectionSize)) {
            return std::nullopt;
        }
    }
    if (count > 0) {
        const std::size_t entrySize = gelf_fsize(elf.get(), ELF_T_PHDR, 1, EV_CURRENT);
        if (header.e_phentsize != entrySize || !within(header.e_phoff, count, entrySize)) {
            return std::nullopt;
        }
    }
    std::vector<Load> loads;
    for (std::size_t i = 0; i < count; ++i) {
        GElf_Phdr entry;
        if (!gelf_getphdr(elf.get(), static_cast<int>(i), &entry)) return std::nullopt;
        if (entry.p_type == PT_LOAD) {
            loads.push_back({i, entry.p_offset, entry.p_filesz, entry.p_paddr});
        }
    }
    return loads;
}

// The ELF header and the program header count of a file that libelf reads.
std::pair<GElf_Ehdr, std::size_t> HeaderOf(std::string file) {
    std::unique_ptr<Elf, ElfEnd> elf(elf_memory(file.data(), file.size()));
    GElf_Ehdr header{};
    std::size_t count = 0;
    EXPECT_TRUE(elf && gelf_getehdr(elf.get(), &header) && elf_getphdrnum(elf.get(), &count) == 0);
    return {header, count};
}

// `file` with e_phnum set to PN_XNUM and the count in section header 0's sh_info.
std::string CountInSectionZero(std::string file) {
    const auto [header, count] = HeaderOf(file);
    const bool is64 = header.e_ident[EI_CLASS] == ELFCLASS64;
    const bool big = header.e_ident[EI_DATA] == ELFDATA2MSB;
    auto put = [&](std::size_t at, int size, uint64_t value) {
        for (int i = 0; i < size; ++i) {
            file.at(at + (big ? size - 1 - i : i)) = static_cast<char>(value >> (8 * i));
        }
    };
    put(is64 ? offsetof(Elf64_Ehdr, e_phnum) : offsetof(Elf32_Ehdr, e_phnum), 2, PN_XNUM);
    put(header.e_shoff + (is64 ? offsetof(Elf64_Shdr, sh_info) : offsetof(Elf32_Shdr, sh_info)), 4,
        count);
    return file;
}

TEST(ElfHeadersOracle, EveryTestFileAndItsOneByteVariantsReadAsLibelfReadsThem) {
    ASSERT_NE(elf_version(EV_CURRENT), EV_NONE);
    TempDir dir;
    int n = 0, compared = 0, changedAndCompared = 0;
    for (const ElfLayout& layout : EveryTestLayout()) {
        SCOPED_TRACE(layout.format + ", " + std::to_string(layout.segments.size()) + " segments");
        std::string error;
        const std::string path = MakeElf(dir.Path(), "app" + std::to_string(n++), layout, &error);
        ASSERT_FALSE(path.empty()) << error;
        const std::string linked = ReadWhole(path);
        for (const std::string& file : {linked, CountInSectionZero(linked)}) {
            const auto original = Oracle(file);
            ASSERT_TRUE(original);
            ASSERT_EQ(original->size(), layout.segments.size());
            ASSERT_EQ(Ours(file), original);

            // Each byte of the header, the table (which the segments' bytes follow) and
            // section header 0, changed in its lowest bit, its highest bit and all its bits:
            // where libelf reads the table, ours reads the same. (Ours also reads some that
            // libelf refuses: a section header table out of place, which the image does not
            // need, or a change in the magic bytes, which the image reader checks first.)
            const GElf_Ehdr header = HeaderOf(file).first;
            std::vector<std::size_t> bytes;
            const auto segments =
                std::min_element(original->begin(), original->end(),
                                 [](const Load& a, const Load& b) { return a.offset < b.offset; });
            for (std::size_t at = 0; at < segments->offset; ++at) bytes.push_back(at);
            for (std::size_t i = 0; i < header.e_shentsize; ++i)
                bytes.push_back(header.e_shoff + i);
            for (const std::size_t at : bytes) {
                for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
                    std::string variant = file;
                    variant[at] = static_cast<char>(variant[at] ^ flip);
                    const auto expected = Oracle(variant);
                    if (!expected) continue;
                    ASSERT_EQ(Ours(variant), expected) << "byte " << at << " ^ " << int{flip};
                    ++compared;
                    changedAndCompared += *expected != *original;
                }
            }
        }
    }
    // The variants reached the fields that the reader decodes, not only bytes it skips.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(changedAndCompared, 1000);
}

}  // namespace
}  // namespace pellox::testing
