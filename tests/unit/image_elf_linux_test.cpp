// The image reader on ELF files that this machine's linker makes from known bytes: the
// segments at their physical addresses in every layout, the same image as the S-record
// file objcopy makes of it, and every kind of bad file with the message that names it.
#include <gtest/gtest.h>

#include "image/elf_reader.h"
#include "support/elf_files.h"
#include "unit/image_fixture.h"

namespace pellox::testing {
namespace {

// Two segments in different areas, the first linked to run elsewhere (data copied to RAM
// at start) and followed by zero-filled memory.
ElfLayout TwoAreas(const std::string& format) {
    return {
        format,
        {{0x00001F80, KnownBytes(0x600, 1), 0x300, 0x00FE0000}, {0x000F1000, KnownBytes(0x40, 2)}}};
}

class ElfImage : public ::testing::Test {
protected:
    std::string Make(const std::string& name, const ElfLayout& layout) {
        std::string error;
        std::string path = MakeElf(dir.Path(), name, layout, &error);
        EXPECT_FALSE(path.empty()) << error;
        return path;
    }
    TempDir dir;
};

// Every class and byte order, every layout: the image of the ELF file is the image of
// the S-record file that objcopy makes of it, byte for byte, and the parameter values are
// unset.
TEST_F(ElfImage, ReadsAsItsSRecordTwinInEveryLayout) {
    for (const char* format : {"elf32-i386", "elf64-x86-64", "elf32-big", "elf64-big"}) {
        SCOPED_TRACE(format);
        const std::string elf = Make(format, TwoAreas(format));
        const std::string srec = elf + ".mot";
        std::string error;
        ASSERT_TRUE(ElfToSRecords(elf, srec, &error)) << error;
        for (uint8_t group : {group::kRL78, group::kRL78G10, group::kRX65x}) {
            SCOPED_TRACE(group);
            ReadFile fromElf, fromSRecords;
            // The flat layout reaches 0xF1000 only with a larger box.
            const uint32_t capacity = group == group::kRL78G10 ? 2048 : kCapacity640;
            ASSERT_TRUE(fromElf.Run(elf, group, false, capacity)) << fromElf.messages.Last();
            ASSERT_TRUE(fromSRecords.Run(srec, group, false, capacity));
            const ProgramImage& a = *fromElf.image;
            const ProgramImage& b = *fromSRecords.image;
            ASSERT_EQ(a.PageCount, b.PageCount);
            EXPECT_TRUE(std::equal(a.PageList.begin(), a.PageList.begin() + a.PageCount,
                                   b.PageList.begin()));
            EXPECT_TRUE(std::equal(a.ImageBuffer.begin(),
                                   a.ImageBuffer.begin() + a.PageCount * kImagePageSize,
                                   b.ImageBuffer.begin()));
            for (uint32_t value : {a.PL, a.SNAddr, a.SNDate, a.SNStar, a.SNMax}) {
                EXPECT_EQ(value, kNoParameter);
            }
            EXPECT_EQ(a.LoadedPageCount, a.PageCount);
        }
    }
}

// The bytes themselves, so that the comparison above cannot pass on two equal mistakes:
// each at its load address, nothing of the zero-filled memory, pages in rising order.
TEST_F(ElfImage, SegmentBytesAtTheirLoadAddresses) {
    const ElfLayout layout = TwoAreas("elf32-big");
    ReadFile read;
    ASSERT_TRUE(read.Run(Make("app.abs", layout), group::kRX65x)) << read.messages.Last();
    EXPECT_EQ(std::vector<uint32_t>(read.image->PageList.begin(),
                                    read.image->PageList.begin() + read.image->PageCount),
              (std::vector<uint32_t>{0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0xF10}));
    for (const ElfSegmentLayout& s : layout.segments) {
        for (uint32_t i = 0; i < s.bytes.size(); ++i) {
            ASSERT_EQ(ByteAt(*read.image, s.address + i), s.bytes[i]) << s.address + i;
        }
    }
    // The zero-filled memory after the first segment is not programmed: its page holds
    // 0xFF after the segment's last byte, and its later pages are not listed.
    EXPECT_EQ(ByteAt(*read.image, 0x2580), 0xFF);
    EXPECT_EQ(ByteAt(*read.image, 0x2600), std::nullopt);
}

// The file is told by its first bytes, whatever its name; a record file named .elf is a
// record file, and a file shorter than the magic bytes is no ELF file.
TEST_F(ElfImage, ToldByItsContentNotItsName) {
    const std::string elf = ReadWhole(Make("app.elf", TwoAreas("elf32-i386")));
    ReadFile named;
    ASSERT_TRUE(named.Run(dir.File("app.mot", elf)));
    EXPECT_EQ(named.image->PageCount, 8);

    ReadFile records;
    ASSERT_TRUE(records.Run(dir.File("records.elf", SRecord('1', 0x100, {1, 2, 3}))));
    EXPECT_EQ(ByteAt(*records.image, 0x102), 3);

    ReadFile stub;
    ASSERT_TRUE(stub.Run(dir.File("stub.elf",
                                  "\x7F"
                                  "EL")));
    EXPECT_EQ(stub.image->PageCount, 0);
}

// The capacity test and the image's bounds as for a record file; the message names the
// segment that went past them.
TEST_F(ElfImage, CapacityAndBoundsNameTheSegment) {
    const std::string elf = Make("app", TwoAreas("elf64-big"));
    struct Case {
        uint8_t group;
        uint32_t capacity;
        std::string message;
    } cases[] = {
        // Page layout: the fourth page of the first segment, the eighth page (the second
        // segment's).
        {group::kRX65x, 0, "CodeSize Over! (segment 0, addresses 0x00001F80-0x0000257F)"},
        {group::kRX65x, 1, "CodeSize Over! (segment 1, addresses 0x000F1000-0x000F103F)"},
        // Block layout: the second block, the fourth (the second segment's).
        {group::kRL78, 1, "CodeSize Over! (segment 0, addresses 0x00001F80-0x0000257F)"},
        {group::kRL78, 3, "CodeSize Over! (segment 1, addresses 0x000F1000-0x000F103F)"},
        // Flat layout: the count reaches 0xF10 pages, tested at the end.
        {group::kRL78G10, 640, "CodeSize Over! (segment 1, addresses 0x000F1000-0x000F103F)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ReadFile read;
        EXPECT_FALSE(read.Run(elf, c.group, false, c.capacity));
        EXPECT_EQ(read.messages.Last(), c.message);
        EXPECT_EQ(read.messages.shown.back().caption, "ERROR");
    }

    // Past the flat image's 2,097,408 bytes.
    ReadFile far;
    const std::string high = Make("high", {"elf32-little", {{0x00300000, KnownBytes(16, 3)}}});
    EXPECT_FALSE(far.Run(high, group::kRL78G10, false, 4096));
    EXPECT_EQ(far.messages.Last(),
              "Address out of range! (segment 0, addresses 0x00300000-0x0030000F)");
}

// Where the fields of a program header lie, for damaging them.
struct HeaderFields {
    bool is64, big;
    uint64_t Read(const std::string& file, std::size_t at, int size) const {
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) {
            const auto byte = static_cast<uint8_t>(file[at + (big ? i : size - 1 - i)]);
            v = v << 8 | byte;
        }
        return v;
    }
    void Write(std::string& file, std::size_t at, int size, uint64_t value) const {
        for (int i = 0; i < size; ++i) {
            file[at + (big ? size - 1 - i : i)] = static_cast<char>(value >> (8 * i));
        }
    }
    std::size_t TableOffset(const std::string& file) const {
        return is64 ? Read(file, 32, 8) : Read(file, 28, 4);
    }
    int Size() const { return is64 ? 8 : 4; }
    // p_offset, p_paddr and p_filesz of entry `index`.
    std::size_t Field(const std::string& file, std::size_t index, int field) const {
        const std::size_t entry = TableOffset(file) + index * (is64 ? 56 : 32);
        static constexpr std::size_t k32[] = {4, 12, 16}, k64[] = {8, 24, 32};
        return entry + (is64 ? k64 : k32)[field];
    }
};
enum { kOffset, kPhysical, kFileSize };

// Bad files get the message that says what is wrong and where, never a read past the file;
// pellox image --check lists the same.
TEST_F(ElfImage, BadFilesAreNamedWithTheirFault) {
    const std::string good32 = ReadWhole(Make("le32", TwoAreas("elf32-little")));
    const std::string good64 = ReadWhole(Make("be64", TwoAreas("elf64-big")));
    const HeaderFields le32{false, false}, be64{true, true};
    struct Case {
        const char* name;
        std::string content;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({"only the magic bytes", good32.substr(0, 4),
                     "ELF file is cut short! Its header needs 52 bytes; the file has 4."});
    cases.push_back({"64-bit header cut", good64.substr(0, 60),
                     "ELF file is cut short! Its header needs 64 bytes; the file has 60."});
    cases.push_back({"program headers cut", good32.substr(0, 52 + 40),
                     "ELF file is cut short! Its program headers end at byte 116; the file "
                     "has 92."});
    std::string badClass = good32;
    badClass[4] = 3;
    cases.push_back({"class", badClass,
                     "ELF file is damaged! Its class byte is 3: neither 1 (32-bit) nor 2 "
                     "(64-bit)."});
    std::string badEntry = good64;
    be64.Write(badEntry, 54, 2, 32);
    cases.push_back({"entry size", badEntry,
                     "ELF file is damaged! Its program header entries have 32 bytes; a "
                     "64-bit file's have 56."});
    std::string pastEnd = good32;
    le32.Write(pastEnd, le32.Field(pastEnd, 1, kOffset), 4, good32.size() - 0x20);
    char pastEndText[160];
    std::snprintf(pastEndText, sizeof pastEndText,
                  "ELF segment runs past the end of the file! Segment 1 holds 0x00000040 bytes "
                  "from file byte 0x%08zX; the file has 0x%08zX bytes.",
                  good32.size() - 0x20, good32.size());
    cases.push_back({"segment past the end", pastEnd, pastEndText});
    std::string overlap = good64;
    be64.Write(overlap, be64.Field(overlap, 1, kPhysical), 8, 0x2100);
    cases.push_back({"overlapping segments", overlap,
                     "ELF segments overlap! Segments 0 and 1 both hold address 0x00002100."});
    std::string beyond = good64;
    be64.Write(beyond, be64.Field(beyond, 1, kPhysical), 8, 0xFFFFFFF0);
    cases.push_back({"past 32 bits", beyond,
                     "Address out of range! Segment 1 holds 0x00000040 bytes from physical "
                     "address 0xFFFFFFF0, past the 32-bit addresses of a target."});
    std::string huge = good64;
    be64.Write(huge, be64.Field(huge, 0, kFileSize), 8, ~uint64_t{0});
    char hugeText[160];
    std::snprintf(
        hugeText, sizeof hugeText,
        "ELF segment runs past the end of the file! Segment 0 holds 0xFFFFFFFFFFFFFFFF "
        "bytes from file byte 0x%08llX; the file has 0x%08zX bytes.",
        static_cast<unsigned long long>(be64.Read(good64, be64.Field(good64, 0, kOffset), 8)),
        good64.size());
    cases.push_back({"file size of 2^64 - 1", huge, hugeText});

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
TEST_F(ElfImage, CheckListsEveryProblem) {
    const std::string good = ReadWhole(Make("app", TwoAreas("elf32-i386")));
    EXPECT_TRUE(CheckElfFile(good, group::kRX65x, kCapacity640).empty());
    const HeaderFields le32{false, false};
    std::string bad = good;
    le32.Write(bad, le32.Field(bad, 0, kPhysical), 4, 0x000F1010);
    le32.Write(bad, le32.Field(bad, 1, kOffset), 4, 0xFFFFFF00);
    const auto problems = CheckElfFile(bad, group::kRX65x, kCapacity640);
    ASSERT_EQ(problems.size(), 1u);  // the segment past the end is not placed
    EXPECT_EQ(problems[0].segment, 1u);
    EXPECT_EQ(problems[0].result.outcome, Outcome::ElfSegmentPastEnd);

    le32.Write(bad, le32.Field(bad, 1, kOffset), 4, le32.Read(good, le32.Field(good, 1, 0), 4));
    const auto overlap = CheckElfFile(bad, group::kRX65x, kCapacity640);
    ASSERT_EQ(overlap.size(), 1u);
    EXPECT_EQ(overlap[0].result.Text(),
              "ELF segments overlap! Segments 0 and 1 both hold address 0x000F1010.");
}

}  // namespace
}  // namespace pellox::testing
