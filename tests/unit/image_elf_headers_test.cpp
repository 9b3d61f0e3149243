// The ELF reader on files written here field by field, on every platform: the program
// headers of 32- and 64-bit files of either byte order, a count kept in section header 0,
// and every kind of bad file with the message that names it. (The files of this machine's
// linker are in image_elf_linux_test.cpp, and the reader is checked against an independent
// decoder in image_elf_oracle_linux_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "image/elf_headers.h"
#include "image/elf_reader.h"
#include "unit/image_fixture.h"

namespace pellox::testing {
namespace {

// Where the fields of an ELF file lie, by the published layout, for writing and damaging
// them.
struct ElfFields {
    bool is64, big;

    std::size_t HeaderSize() const { return is64 ? 64 : 52; }
    std::size_t EntrySize() const { return is64 ? 56 : 32; }
    std::size_t SectionSize() const { return is64 ? 64 : 40; }
    int Word() const { return is64 ? 8 : 4; }  // addresses and offsets
    // In the ELF header.
    std::size_t PhOff() const { return is64 ? 32 : 28; }
    std::size_t ShOff() const { return is64 ? 40 : 32; }
    std::size_t PhEntSize() const { return is64 ? 54 : 42; }
    std::size_t PhNum() const { return is64 ? 56 : 44; }
    std::size_t ShEntSize() const { return is64 ? 58 : 46; }
    // In program header `index`: p_type, p_offset, p_vaddr, p_paddr, p_filesz, p_memsz.
    enum EntryField { kType, kOffset, kVirtual, kPhysical, kFileSize, kMemorySize };
    std::size_t Entry(const std::string& file, std::size_t index, EntryField field) const {
        static constexpr std::size_t k32[] = {0, 4, 8, 12, 16, 20}, k64[] = {0, 8, 16, 24, 32, 40};
        return Get(file, PhOff(), Word()) + index * EntrySize() + (is64 ? k64 : k32)[field];
    }
    int EntryFieldSize(EntryField field) const { return field == kType ? 4 : Word(); }
    // sh_info of section header 0.
    std::size_t SectionInfo(const std::string& file) const {
        return Get(file, ShOff(), Word()) + (is64 ? 44 : 28);
    }

    uint64_t Get(const std::string& file, std::size_t at, int size) const {
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) {
            v = v << 8 | static_cast<uint8_t>(file.at(at + (big ? i : size - 1 - i)));
        }
        return v;
    }
    void Put(std::string& file, std::size_t at, int size, uint64_t value) const {
        for (int i = 0; i < size; ++i) {
            file.at(at + (big ? size - 1 - i : i)) = static_cast<char>(value >> (8 * i));
        }
    }
    void PutEntry(std::string& file, std::size_t index, EntryField field, uint64_t value) const {
        Put(file, Entry(file, index, field), EntryFieldSize(field), value);
    }
};

struct Segment {
    uint32_t type;  // 1 is PT_LOAD
    uint64_t address;
    std::vector<uint8_t> bytes;
    uint64_t runAddress = 0;  // 0: the same
};

// An ELF executable as a linker lays it out: the header, the program headers, the segments'
// bytes, then one (empty) section header. With `countInSection`, e_phnum is PN_XNUM and
// section header 0 keeps the count.
std::string WriteElf(const ElfFields& f, const std::vector<Segment>& segments,
                     bool countInSection = false) {
    std::size_t dataSize = 0;
    for (const Segment& s : segments) dataSize += s.bytes.size();
    const std::size_t table = f.HeaderSize();
    const std::size_t sections = table + segments.size() * f.EntrySize() + dataSize;
    std::string file(sections + f.SectionSize(), '\0');
    file.replace(
        0, 7, std::string{'\x7F', 'E', 'L', 'F', f.is64 ? '\2' : '\1', f.big ? '\2' : '\1', '\1'});
    f.Put(file, 16, 2, 2);  // e_type: an executable
    f.Put(file, 20, 4, 1);  // e_version
    f.Put(file, f.PhOff(), f.Word(), table);
    f.Put(file, f.ShOff(), f.Word(), sections);
    f.Put(file, f.PhEntSize(), 2, f.EntrySize());
    f.Put(file, f.PhNum(), 2, countInSection ? 0xFFFF : segments.size());
    f.Put(file, f.ShEntSize(), 2, f.SectionSize());
    f.Put(file, f.ShEntSize() + 2, 2, 1);  // e_shnum
    if (countInSection) f.Put(file, f.SectionInfo(file), 4, segments.size());
    std::size_t at = table + segments.size() * f.EntrySize();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        f.PutEntry(file, i, ElfFields::kType, s.type);
        f.PutEntry(file, i, ElfFields::kOffset, at);
        f.PutEntry(file, i, ElfFields::kVirtual, s.runAddress ? s.runAddress : s.address);
        f.PutEntry(file, i, ElfFields::kPhysical, s.address);
        f.PutEntry(file, i, ElfFields::kFileSize, s.bytes.size());
        f.PutEntry(file, i, ElfFields::kMemorySize, s.bytes.size() + 0x100);
        std::copy(s.bytes.begin(), s.bytes.end(), file.begin() + at);
        at += s.bytes.size();
    }
    return file;
}

constexpr uint32_t kLoad = 1, kNote = 4;

// `size` bytes that differ from their neighbours, and from `seed` to `seed`.
std::vector<uint8_t> SomeBytes(std::size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + seed * 31 + i / 256);
    return bytes;
}

// As the messages write offsets and sizes: hexadecimal, at least eight digits.
std::string Hex(uint64_t value) {
    std::ostringstream text;
    text << "0x" << std::uppercase << std::hex << std::setw(8) << std::setfill('0') << value;
    return text.str();
}

// Two segments in different areas, the first linked to run elsewhere, with an entry of
// another type between them and, last, an entry without file bytes whose physical address
// uses every byte of its field.
std::vector<Segment> TwoAreas(bool is64) {
    return {{kLoad, 0x00001F80, SomeBytes(0x300, 1), 0x00FE0000},
            {kNote, 0x00004000, SomeBytes(0x10, 2)},
            {kLoad, 0x000F1000, SomeBytes(0x40, 3)},
            {kLoad, is64 ? uint64_t{0x0123456789ABCDEF} : uint64_t{0x89ABCDEF}, {}}};
}

constexpr ElfFields kEveryKind[] = {{false, false}, {false, true}, {true, false}, {true, true}};

std::string KindName(const ElfFields& f) {
    return std::string(f.is64 ? "64" : "32") + "-bit " + (f.big ? "big" : "little") + "-endian";
}

// Each class and byte order: every PT_LOAD entry with its index in the table, its file
// offset and size and its physical (not its virtual) address, entries of other types left
// out; and the image holds each segment's bytes at its address.
TEST(ElfHeaders, EveryClassAndByteOrder) {
    for (const ElfFields& f : kEveryKind) {
        SCOPED_TRACE(KindName(f));
        const std::vector<Segment> segments = TwoAreas(f.is64);
        const std::string file = WriteElf(f, segments);
        const std::size_t data = f.HeaderSize() + 4 * f.EntrySize();
        const ElfHeaders headers = ReadElfHeaders(file);
        ASSERT_FALSE(headers.failure) << headers.failure->result.Text();
        ASSERT_EQ(headers.loads.size(), 3u);
        const uint64_t expected[][4] = {{0, data, 0x300, 0x1F80},
                                        {2, data + 0x310, 0x40, 0xF1000},
                                        {3, data + 0x350, 0, segments[3].address}};
        for (std::size_t i = 0; i < 3; ++i) {
            const ElfSegmentHeader& h = headers.loads[i];
            EXPECT_EQ((std::vector<uint64_t>{h.index, h.offset, h.fileSize, h.physicalAddress}),
                      (std::vector<uint64_t>(expected[i], expected[i] + 4)))
                << "load " << i;
        }

        // Read as an image file on this platform, the Windows build included.
        TextRead read;
        ASSERT_TRUE(read.Run(file, group::kRX65x)) << read.messages.Last();
        EXPECT_EQ(read.Pages(), (std::vector<uint32_t>{0x1F, 0x20, 0x21, 0x22, 0xF10}));
        for (const Segment& s : {segments[0], segments[2]}) {
            for (uint32_t i = 0; i < s.bytes.size(); ++i) {
                ASSERT_EQ(ByteAt(*read.image, s.address + i), s.bytes[i]) << s.address + i;
            }
        }

        // The same entries when section header 0 keeps the count.
        const ElfHeaders counted = ReadElfHeaders(WriteElf(f, segments, true));
        ASSERT_FALSE(counted.failure) << counted.failure->result.Text();
        ASSERT_EQ(counted.loads.size(), 3u);
        EXPECT_EQ(counted.loads[2].physicalAddress, segments[3].address);

        // No program headers: nothing to read, whatever the entry size says.
        std::string none = file;
        f.Put(none, f.PhNum(), 2, 0);
        f.Put(none, f.PhEntSize(), 2, 0);
        const ElfHeaders empty = ReadElfHeaders(none);
        EXPECT_FALSE(empty.failure);
        EXPECT_TRUE(empty.loads.empty());
    }
}

// Bad files get the message that says what is wrong and where, never a read past the file
// or an overflow of the sizes it gives; pellox image --check lists the same.
TEST(ElfHeaders, BadFilesAreNamedWithTheirFault) {
    const ElfFields le32{false, false}, be64{true, true};
    const std::string good32 = WriteElf(le32, TwoAreas(false));
    const std::string good64 = WriteElf(be64, TwoAreas(true));
    const std::string counted32 = WriteElf(le32, TwoAreas(false), true);
    const std::string counted64 = WriteElf(be64, TwoAreas(true), true);
    struct Case {
        std::string name;
        std::string content;
        std::string message;
    };
    std::vector<Case> cases;
    auto patched = [](std::string file, auto patch) {
        patch(file);
        return file;
    };
    auto add = [&cases](std::string name, std::string content, std::string message) {
        cases.push_back({std::move(name), std::move(content), std::move(message)});
    };
    const std::string size32 = std::to_string(good32.size());
    const std::string size64 = std::to_string(good64.size());

    // The identification and the header.
    add("only the magic bytes", good32.substr(0, 4),
        "ELF file is cut short! Its header needs 52 bytes; the file has 4.");
    add("64-bit class, no more", good64.substr(0, 5),
        "ELF file is cut short! Its header needs 64 bytes; the file has 5.");
    add("64-bit header cut", good64.substr(0, 60),
        "ELF file is cut short! Its header needs 64 bytes; the file has 60.");
    add("class", patched(good32, [](std::string& f) { f[4] = 3; }),
        "ELF file is damaged! Its class byte is 3: neither 1 (32-bit) nor 2 (64-bit).");
    add("class in a file cut short", patched(good32.substr(0, 5), [](std::string& f) { f[4] = 0; }),
        "ELF file is damaged! Its class byte is 0: neither 1 (32-bit) nor 2 (64-bit).");
    add("byte order", patched(good64, [](std::string& f) { f[5] = 0; }),
        "ELF file is damaged! Its byte-order byte is 0: neither 1 (little-endian) nor 2 "
        "(big-endian).");
    add("version", patched(good64, [](std::string& f) { f[6] = 2; }),
        "ELF file is damaged! Its version byte is 2: ELF has only version 1.");

    // The program header table.
    add("entry size",
        patched(good64, [&](std::string& f) { be64.Put(f, be64.PhEntSize(), 2, 32); }),
        "ELF file is damaged! Its program header entries have 32 bytes; a 64-bit file's have "
        "56.");
    add("program headers cut", good32.substr(0, 52 + 40),
        "ELF file is cut short! Its program headers end at byte 180; the file has 92.");
    add("program headers past the end",
        patched(good32, [&](std::string& f) { le32.Put(f, le32.PhOff(), 4, f.size() - 100); }),
        "ELF file is cut short! Its program headers end at byte " +
            std::to_string(good32.size() + 28) + "; the file has " + size32 + ".");
    add("program headers at 2^64 - 16",
        patched(good64, [&](std::string& f) { be64.Put(f, be64.PhOff(), 8, ~uint64_t{15}); }),
        "ELF file is cut short! Its program headers end at byte 18446744073709551600; the file "
        "has " +
            size64 + ".");

    // A count kept in section header 0.
    add("count of 2^32 - 1 in section 0",
        patched(counted32, [&](std::string& f) { le32.Put(f, le32.SectionInfo(f), 4, ~0u); }),
        "ELF file is cut short! Its program headers end at byte 137438953492; the file has " +
            std::to_string(counted32.size()) + ".");
    add("no section headers",
        patched(counted64, [&](std::string& f) { be64.Put(f, be64.ShOff(), 8, 0); }),
        "ELF file is damaged! Its program header count is kept in section header 0, but it has "
        "no section headers.");
    add("section header size",
        patched(counted64, [&](std::string& f) { be64.Put(f, be64.ShEntSize(), 2, 40); }),
        "ELF file is damaged! Its section header entries have 40 bytes; a 64-bit file's have "
        "64.");
    add("section header 0 cut", counted32.substr(0, counted32.size() - 1),
        "ELF file is cut short! Its section header 0, which keeps the program header count, "
        "ends at byte " +
            size32 + "; the file has " + std::to_string(counted32.size() - 1) + ".");
    add("section header 0 at 2^64 - 1",
        patched(counted64, [&](std::string& f) { be64.Put(f, be64.ShOff(), 8, ~uint64_t{0}); }),
        "ELF file is cut short! Its section header 0, which keeps the program header count, "
        "ends at byte 18446744073709551615; the file has " +
            std::to_string(counted64.size()) + ".");

    // The segments.
    const uint64_t lastByte32 = good32.size() - 0x20;
    add("segment past the end",
        patched(good32,
                [&](std::string& f) { le32.PutEntry(f, 2, ElfFields::kOffset, lastByte32); }),
        "ELF segment runs past the end of the file! Segment 2 holds 0x00000040 bytes from file "
        "byte " +
            Hex(lastByte32) + "; the file has " + Hex(good32.size()) + " bytes.");
    add("overlapping segments",
        patched(good64, [&](std::string& f) { be64.PutEntry(f, 2, ElfFields::kPhysical, 0x2100); }),
        "ELF segments overlap! Segments 0 and 2 both hold address 0x00002100.");
    add("past 32 bits",
        patched(good64,
                [&](std::string& f) { be64.PutEntry(f, 2, ElfFields::kPhysical, 0xFFFFFFF0); }),
        "Address out of range! Segment 2 holds 0x00000040 bytes from physical address "
        "0xFFFFFFF0, past the 32-bit addresses of a target.");
    const uint64_t firstOffset64 = be64.Get(good64, be64.Entry(good64, 0, ElfFields::kOffset), 8);
    add("file size of 2^64 - 1",
        patched(good64,
                [&](std::string& f) { be64.PutEntry(f, 0, ElfFields::kFileSize, ~uint64_t{0}); }),
        "ELF segment runs past the end of the file! Segment 0 holds 0xFFFFFFFFFFFFFFFF bytes "
        "from file byte " +
            Hex(firstOffset64) + "; the file has " + Hex(good64.size()) + " bytes.");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextRead read;
        EXPECT_FALSE(read.Run(c.content));
        EXPECT_EQ(read.messages.Last(), c.message);
        EXPECT_EQ(read.messages.shown.back().caption, "ERROR");
        EXPECT_EQ(read.image->LoadedPageCount, 0);
        const std::vector<ElfProblem> problems =
            CheckElfFile(c.content, group::kRX65x, kCapacity640);
        ASSERT_FALSE(problems.empty());
        EXPECT_EQ(problems.front().result.Text(), read.messages.Last());
    }
}

// Every problem of a file is listed, each with its segment; a good file has none.
TEST(ElfHeaders, CheckListsEveryProblem) {
    const ElfFields le32{false, false};
    const std::string good = WriteElf(le32, TwoAreas(false));
    EXPECT_TRUE(CheckElfFile(good, group::kRX65x, kCapacity640).empty());
    std::string bad = good;
    le32.PutEntry(bad, 0, ElfFields::kPhysical, 0x000F1010);
    le32.PutEntry(bad, 2, ElfFields::kOffset, 0xFFFFFF00);
    const auto problems = CheckElfFile(bad, group::kRX65x, kCapacity640);
    ASSERT_EQ(problems.size(), 1u);  // the segment past the end is not placed
    EXPECT_EQ(problems[0].segment, 2u);
    EXPECT_EQ(problems[0].result.outcome, Outcome::ElfSegmentPastEnd);

    le32.PutEntry(bad, 2, ElfFields::kOffset,
                  le32.Get(good, le32.Entry(good, 2, ElfFields::kOffset), 4));
    const auto overlap = CheckElfFile(bad, group::kRX65x, kCapacity640);
    ASSERT_EQ(overlap.size(), 1u);
    EXPECT_EQ(overlap[0].result.Text(),
              "ELF segments overlap! Segments 0 and 2 both hold address 0x000F1010.");
}

}  // namespace
}  // namespace pellox::testing
