/*
 * Checks byte for byte the write frames that BuildWriteFrame makes from session settings and image
 * pages, and the ranges that PagesOutsideFlash reports for an image. A test sets the target family
 * and group, adds flash areas, lists page numbers, and only then asks for a frame by image index.
 * Settings, image and buffer live in the fixture, so later steps of a test still see what earlier
 * ones left there. The expected data is read back from the image itself, which shows both the
 * source page and the offset within it.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "image/program_image.h"
#include "link/frames.h"
#include "operations/write.h"
#include "session/session_settings.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

class WriteFramesTest : public ::testing::Test {
protected:
    // Image page i holds the bytes i*7 + offset, so every page and offset is recognisable.
    void SetUp() override {
        // The sum wraps at 256: page 3 holds 20 at offset 255 (21 + 255 = 276). Only these four
        // pages get the pattern.
        for (std::size_t i = 0; i < 4; ++i) {
            for (std::size_t k = 0; k < kImagePageSize; ++k) {
                image.Page(i)[k] = static_cast<uint8_t>(i * 7 + k);
            }
        }
    }
    // Replaces the list by restarting the count; entries beyond the new count keep their old
    // values.
    void Pages(std::initializer_list<uint32_t> pages) {
        image.PageCount = 0;
        for (uint32_t p : pages) image.PageList[image.PageCount++] = p;
        image.LoadedPageCount = image.PageCount;
    }
    // The 0xEE fill keeps bytes of an earlier frame from passing as part of this one. The returned
    // length cuts the result, so a length of 0 gives an empty vector.
    Bytes Frame(uint16_t index, bool endMarker = false) {
        buffer.fill(0xEE);
        int n = BuildWriteFrame(settings, image, index, endMarker, buffer.data());
        return Bytes(buffer.begin(), buffer.begin() + n);
    }
    Bytes PageBytes(std::size_t index, std::size_t offset, std::size_t length) {
        return Bytes(image.Page(index) + offset, image.Page(index) + offset + length);
    }
    // Appends at AreaCount without a bounds check. The order of calls is the order in the table,
    // which matters where several areas have the same type.
    void AddArea(uint8_t type, uint32_t start, uint32_t end) {
        settings.Areas[settings.AreaCount++] = FlashArea{type, start, end, 0};
    }

    SessionSettings settings;
    ProgramImage image;
    std::array<uint8_t, kLongestFrame> buffer;
};

TEST_F(WriteFramesTest, RL78SplitsThePageNumber) {
    settings.TargetFamily = family::kRL78;
    settings.TargetGroup = group::kRL78;
    // Page 0 would look right under almost any split; 0x3FF sets bits in more than one byte and
    // comes out as 03 00 FC 03.
    Pages({0x000, 0x3FF});
    Bytes first = Frame(0);
    ASSERT_EQ(first.size(), 264u);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 8),
              (Bytes{0xAA, 0x62, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(first.begin() + 8, first.end()), PageBytes(0, 0, 256));
    Bytes second = Frame(1);
    ASSERT_EQ(second.size(), 264u);
    EXPECT_EQ(Bytes(second.begin(), second.begin() + 8),
              (Bytes{0xAA, 0x62, 0x04, 0x01, 0x03, 0x00, 0xFC, 0x03}));
    EXPECT_EQ(Bytes(second.begin() + 8, second.end()), PageBytes(1, 0, 256));
}

TEST_F(WriteFramesTest, RXAndRAPagesCarryTheAddressBigEndian) {
    struct Case {
        uint8_t family, group, command;
    };
    const Case cases[] = {
        {family::kRX, group::kRX1xx, 0x10}, {family::kRX, group::kRX61x, 0x10},
        {family::kRX, group::kRX65x, 0x7A}, {family::kRA, group::kRA2, 0x97},
        {family::kRA, group::kRA6, 0x97},
    };
    // A page number is the address divided by 256, so 0x1234 goes out as 00 12 34 00. Page
    // 0xFFFF80 has 0xFF as its top address byte, which shows that the high byte is not lost.
    Pages({0xFFFF80, 0x1234});
    for (const Case& c : cases) {
        settings.TargetFamily = c.family;
        settings.TargetGroup = c.group;
        Bytes frame = Frame(1);
        ASSERT_EQ(frame.size(), 264u) << int(c.group);
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8),
                  (Bytes{0xAA, c.command, 0x04, 0x01, 0x00, 0x12, 0x34, 0x00}));
        EXPECT_EQ(Bytes(frame.begin() + 8, frame.end()), PageBytes(1, 0, 256));
        EXPECT_EQ(Frame(0)[4], 0xFF);
    }
    settings.TargetFamily = family::kRX;
    settings.TargetGroup = group::kRX61x;
    // The end marker carries no data: its length field is 4, for the address alone, and the
    // address is all ones instead of that of page 0.
    EXPECT_EQ(Frame(0, true), (Bytes{0xAA, 0x10, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(WriteFramesTest, RX65xAreaOfType0x30InsideOnePageGoesOutAsAShortFrame) {
    settings.TargetFamily = family::kRX;
    settings.TargetGroup = group::kRX65x;
    AddArea(area_type::kCode, 0xFFE00000, 0xFFFFFFFF);
    // Both ends are inclusive, so 0x40 to 0x7F is 64 bytes and the length field is 64 + 4 = 68.
    // Page 0x1201 starts at 0x00120100, past the area, and so goes out whole with the ordinary
    // command.
    AddArea(area_type::kRX65xExtra, 0x00120040, 0x0012007F);
    Pages({0x1200, 0x1201});
    Bytes frame = Frame(0);
    ASSERT_EQ(frame.size(), 72u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8),
              (Bytes{0xAA, 0x7E, 68, 0x00, 0x00, 0x12, 0x00, 0x40}));
    EXPECT_EQ(Bytes(frame.begin() + 8, frame.end()), PageBytes(0, 0x40, 64));
    Bytes other = Frame(1);
    ASSERT_EQ(other.size(), 264u);
    EXPECT_EQ(other[1], 0x7A);
}

TEST_F(WriteFramesTest, RAAreaOfType2UsesTheLastSuchArea) {
    settings.TargetFamily = family::kRA;
    settings.TargetGroup = group::kRA4;
    // This area and the third one both lie in page 0x10100. The third wins: 0x33 - 0x18 + 1 = 28
    // bytes, length field 32. The code area between them must not disturb the choice.
    AddArea(area_type::kRAExtra, 0x01010000, 0x0101000F);
    AddArea(area_type::kCode, 0x00000000, 0x0003FFFF);
    AddArea(area_type::kRAExtra, 0x01010018, 0x01010033);
    Pages({0x10100});
    Bytes frame = Frame(0);
    ASSERT_EQ(frame.size(), 8u + 28u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8),
              (Bytes{0xAA, 0x97, 32, 0x00, 0x01, 0x01, 0x00, 0x18}));
    EXPECT_EQ(Bytes(frame.begin() + 8, frame.end()), PageBytes(0, 0x18, 28));
}

// An area over several pages goes out page by page, each part once, and no frame reads
// past its image page or grows past a page of data.
TEST_F(WriteFramesTest, AnAreaOverSeveralPagesIsSentOncePerPagePart) {
    settings.TargetFamily = family::kRA;
    settings.TargetGroup = group::kRA2;
    // The area holds 0x240 = 576 bytes, which the first three pages share as 128 + 256 + 192.
    AddArea(area_type::kRAExtra, 0x01000080, 0x010002BF);
    Pages({0x10000, 0x10001, 0x10002, 0x10003});
    struct Expect {
        uint32_t address;
        std::size_t offset, length;
        uint8_t command;
    };
    const Expect expected[] = {
        {0x01000080, 0x80, 128, 0x97},
        {0x01000100, 0, 256, 0x97},
        {0x01000200, 0, 192, 0x97},
        {0x01000300, 0, 256, 0x97},  // past the area: a whole page
    };
    for (uint16_t i = 0; i < 4; ++i) {
        Bytes frame = Frame(i);
        const Expect& e = expected[i];
        ASSERT_EQ(frame.size(), 8 + e.length) << i;
        EXPECT_EQ(frame[1], e.command);
        EXPECT_EQ(GetLE16(&frame[2]), e.length + 4);
        EXPECT_EQ(GetBE32(&frame[4]), e.address) << i;
        EXPECT_EQ(Bytes(frame.begin() + 8, frame.end()), PageBytes(i, e.offset, e.length)) << i;
    }

    // A 64 KB area of type 0x30: every page inside goes out whole with 0x7E.
    settings = {};
    settings.TargetFamily = family::kRX;
    settings.TargetGroup = group::kRX65x;
    // The area's size, 65536, does not fit the 16-bit length field, so the length must come from
    // the part within one page. Page 0x10FF is the last inside and 0x1100 the first beyond.
    AddArea(area_type::kRX65xExtra, 0x00100000, 0x0010FFFF);
    Pages({0x1000, 0x1080, 0x10FF, 0x1100});
    for (uint16_t i = 0; i < 3; ++i) {
        Bytes frame = Frame(i);
        ASSERT_EQ(frame.size(), 264u);
        EXPECT_EQ(frame[1], 0x7E);
    }
    EXPECT_EQ(Frame(3)[1], 0x7A);
}

TEST_F(WriteFramesTest, MalformedAreasAndOutOfRangePagesNeverReachPastTheBuffers) {
    settings.TargetFamily = family::kRA;
    settings.TargetGroup = group::kRA6;
    AddArea(area_type::kRAExtra, 0x0100007F, 0x01000010);  // ends before it starts
    Pages({0x10000});
    EXPECT_EQ(Frame(0).size(), 264u);
    // Only the first AreaCount areas count, and never more than the table holds.
    settings.AreaCount = 200;
    // The last slot of the table must still be searched: its area of 4 bytes gives a frame of 8 +
    // 4 = 12.
    settings.Areas[kMaxAreas - 1] = FlashArea{area_type::kRAExtra, 0x01000000, 0x01000003, 0};
    EXPECT_EQ(Frame(0).size(), 12u);
    // The first index past the image, then the largest the parameter can hold; both give length 0.
    EXPECT_TRUE(Frame(kImagePages).empty());
    EXPECT_TRUE(Frame(0xFFFF).empty());
    // A group without a write frame.
    settings.TargetFamily = family::kRX;
    settings.TargetGroup = group::kNone;
    EXPECT_TRUE(Frame(0).empty());
    // The last image page is whole and readable.
    settings.TargetGroup = group::kRX61x;
    // PageCount is still 1 here, so the index is held against the image's capacity and not against
    // the number of pages listed.
    image.PageList[kImagePages - 1] = 0x20;
    EXPECT_EQ(Frame(kImagePages - 1).size(), 264u);
}

// The pages of an image against the flash the target reported: a page that touches code or
// data flash or any reported area is inside; the others make ranges, neighbours merged.
TEST_F(WriteFramesTest, PagesOutsideTheFlashAreListedAsRanges) {
    SessionSettings rl78;
    rl78.CodeFlashStart = 0;
    rl78.CodeFlashEnd = 0x3FFFF;
    rl78.DataFlashStart = 0xF1000;
    rl78.DataFlashEnd = 0xF1FFF;
    SessionSettings areas;  // an RX65x-RX72x target describes its flash by areas only
    areas.CodeFlashStart = 0xFFF00000;
    areas.CodeFlashEnd = 0xFFFFFFFF;
    areas.AreaCount = 2;
    areas.Areas[0] = {area_type::kRX65xData, 0x00100000, 0x00107FFF, 64};
    areas.Areas[1] = {area_type::kRX65xExtra, 0x00120040, 0x0012007F, 64};
    struct Case {
        const char* name;
        const SessionSettings& settings;
        std::vector<uint32_t> pages;
        std::vector<AddressRange> outside;
    } cases[] = {
        {"all inside", rl78, {0x000, 0x3FF, 0xF10, 0xF1F}, {}},
        {"past the code flash, neighbours merged",
         rl78,
         {0x3FF, 0x400, 0x401, 0x403},
         {{0x40000, 0x401FF}, {0x40300, 0x403FF}}},
        {"between code and data flash", rl78, {0xF0F, 0xF10}, {{0xF0F00, 0xF0FFF}}},
        {"listed out of order", rl78, {0x1000, 0x500}, {{0x50000, 0x500FF}, {0x100000, 0x1000FF}}},
        {"no data flash: its old range is outside",
         [] {
             // Static because the case keeps only a reference, which would dangle once the lambda
             // returns. DataFlashEnd stays at its default, so the start address alone must not
             // make page 0xF10 count as inside.
             static SessionSettings s;
             s.CodeFlashEnd = 0x3FFFF;
             s.DataFlashStart = 0xF1000;
             return std::cref(s);
         }(),
         {0xF10},
         {{0xF1000, 0xF10FF}}},
        {"a page touching an area is inside", areas, {0x1000, 0x1200, 0xFFFFFF}, {}},
        {"beyond every area",
         areas,
         {0x1080, 0x1201},
         {{0x108000, 0x1080FF}, {0x120100, 0x1201FF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pages takes an initializer list, not a vector, so it only empties the list here.
        // LoadedPageCount stays 0 while PageCount grows, so the result has to follow PageCount.
        Pages({});
        for (uint32_t p : c.pages) image.PageList[image.PageCount++] = p;
        // Pages 0x400 and 0x401 join into 0x40000-0x401FF, while 0x403 stands apart because 0x402
        // is not listed. Ranges come in ascending order even when the pages do not.
        EXPECT_EQ(PagesOutsideFlash(c.settings, image), c.outside);
    }
    EXPECT_EQ(RangesText({{0x40000, 0x401FF}, {0x100000, 0x1000FF}}),
              "0x00040000-0x000401FF, 0x00100000-0x001000FF");
}

}  // namespace
}  // namespace pellox
