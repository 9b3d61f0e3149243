// The image reader on ELF files that this machine's linker makes from known bytes: the
// segments at their physical addresses in every layout and the same image as the S-record
// file objcopy makes of it. (Bad files, which need no linker, are in
// image_elf_headers_test.cpp, which the Windows build runs too.)
#include <gtest/gtest.h>

#include "image/elf_reader.h"
#include "support/elf_files.h"
#include "unit/image_fixture.h"

namespace pellox::testing {
namespace {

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
    const std::string high = Make("high", PastTheFlatImage());
    EXPECT_FALSE(far.Run(high, group::kRL78G10, false, 4096));
    EXPECT_EQ(far.messages.Last(),
              "Address out of range! (segment 0, addresses 0x00300000-0x0030000F)");
}

}  // namespace
}  // namespace pellox::testing
