// The three layouts, the capacity test, the bounds of the image and the page of SNAddr.
#include <gtest/gtest.h>

#include <numeric>

#include "unit/image_fixture.h"

namespace pellox::testing {
namespace {

std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
    // Gives the page list of a flat image: Range(0, 16) is 0 to 15.
    std::vector<uint32_t> v(count);
    std::iota(v.begin(), v.end(), first);
    return v;
}

// One S3 record of `n` bytes (value `value`) at every address of `addresses`.
std::string OneByteRecords(const std::vector<uint32_t>& addresses, uint8_t value = 0x5A,
                           std::size_t n = 1) {
    std::string text;
    // The records follow the order of `addresses`, which matters to the tests: addresses that go
    // back to an earlier page are laid out differently from rising ones.
    for (uint32_t a : addresses) text += SRecord('3', a, std::vector<uint8_t>(n, value));
    return text;
}

// Page addresses 0, 256, 512, ... for `pages` pages.
std::vector<uint32_t> PageStarts(uint32_t pages, uint32_t step = 256) {
    std::vector<uint32_t> v;
    // With a step of 1024 these are the starts of blocks, so that each address opens a new block
    // in the block layout.
    for (uint32_t i = 0; i < pages; ++i) v.push_back(i * step);
    return v;
}

TEST(ImageLayout, PageLayoutListsPagesThatHoldData) {
    std::string text;
    for (uint32_t a = 0; a < 0x200; a += 16)
        text += SRecord('1', a, std::vector<uint8_t>(16, 0x11));
    // Leaves a gap from 0x200 to 0xFFF, whose pages must not appear in the list.
    for (uint32_t a = 0x1000; a < 0x1100; a += 16) {
        text += SRecord('1', a, std::vector<uint8_t>(16, 0x22));
    }
    TextRead read;
    ASSERT_TRUE(read.Run(text, group::kRX65x));
    EXPECT_EQ(read.Pages(), (std::vector<uint32_t>{0, 1, 0x10}));
    EXPECT_EQ(read.image->LoadedPageCount, 3);
    // Page() takes the position in the list, not the page number: position 2 holds addresses
    // 0x1000 to 0x10FF. Its first and last byte come from different records, so the sixteen
    // records must have gone into one image page.
    EXPECT_EQ(read.image->Page(2)[0], 0x22);
    EXPECT_EQ(read.image->Page(2)[255], 0x22);
    EXPECT_EQ(read.image->Page(1)[255], 0x11);
}

TEST(ImageLayout, BlockLayoutHoldsWholeKilobyteBlocks) {
    TextRead read;
    ASSERT_TRUE(read.Run(SRecord('1', 0x0C05, {0x42}), group::kRL78));
    // 0x0C05 lies in block 3 (0x0C00 to 0x0FFF), which has the entries 3 * 4 = 12 to 15; the byte
    // is at offset 5 of the first.
    EXPECT_EQ(read.Pages(), (std::vector<uint32_t>{12, 13, 14, 15}));
    EXPECT_EQ(read.image->Page(0)[5], 0x42);
    // The other 1023 bytes of the block are in the image although no record gave them, and stay at
    // 0xFF.
    EXPECT_EQ(WrittenBytes(*read.image), 1u);

    // Two blocks, the byte of the second in its third page.
    ASSERT_TRUE(read.Run(SRecord('1', 0x0005, {1}) + SRecord('1', 0x0A10, {2}), group::kRL78));
    // 0x0A10 is in block 2, entries 8 to 11; block 1 holds no data and is left out. The byte's
    // page is 10, at position 6 of the list. The same image is read into again, so the entries of
    // the read before must be gone.
    EXPECT_EQ(read.Pages(), (std::vector<uint32_t>{0, 1, 2, 3, 8, 9, 10, 11}));
    EXPECT_EQ(read.image->Page(6)[0x10], 2);
}

TEST(ImageLayout, FlatLayoutCoversTheHighestPage) {
    TextRead read;
    ASSERT_TRUE(read.Run(SRecord('1', 0x0FFF, {0x33}), group::kRL78G10));
    // 0x0FFF is in page 15, so sixteen pages are listed although fifteen of them hold no data.
    EXPECT_EQ(read.Pages(), Range(0, 16));
    // In the flat layout the position in the buffer is the address itself, with no look-up in the
    // page list.
    EXPECT_EQ(read.image->ImageBuffer[0x0FFF], 0x33);

    ASSERT_TRUE(read.Run(SRecord('1', 0x0100, {0x44}), group::kRL78G10));
    // The count starts afresh with each read: it falls from 16 to 2 here, and page 0 is listed
    // though no record touches it.
    EXPECT_EQ(read.Pages(), Range(0, 2));
    EXPECT_EQ(read.image->ImageBuffer[0x100], 0x44);
    EXPECT_EQ(WrittenBytes(*read.image), 1u);
}

// Addresses that go back to a page used by an earlier run get a further image page.
TEST(ImageLayout, AddressesGoingBackGetAFurtherPage) {
    TextRead read;
    std::string text =
        SRecord('1', 0x0010, {1}) + SRecord('1', 0x0110, {2}) + SRecord('1', 0x0020, {3});
    ASSERT_TRUE(read.Run(text, group::kRX1xx));
    // Page 0 is listed twice, at positions 0 and 2. ByteAt searches the list from its end, so for
    // such an image it answers from the later of the two.
    EXPECT_EQ(read.Pages(), (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(read.image->Page(0)[0x10], 1);
    EXPECT_EQ(read.image->Page(2)[0x20], 3);
    // The further page starts out at 0xFF; the byte at 0x10 from the first record is not copied
    // into it.
    EXPECT_EQ(read.image->Page(2)[0x10], 0xFF);
}

TEST(ImageLayout, OnlyThePageLayoutMovesTheProgressBar) {
    // 4 pages in a file of S bytes: progress = pages * 100 / (S / 512 + 2).
    std::string text = OneByteRecords(PageStarts(4));
    uint64_t total = text.size() / 512 + 2;
    TextRead read;
    ASSERT_TRUE(read.Run(text, group::kRX1xx));
    // The leading 0 is the position set before any page is opened.
    std::vector<int> expected{0};
    for (int pages = 1; pages <= 4; ++pages) {
        // Four short lines stay well under 512 bytes, so the total is 2 and the positions after
        // the first are 50, 100, 100, 100: the last two would be 150 and 200 without the limit.
        expected.push_back(static_cast<int>(std::min<uint64_t>(pages * 100 / total, 100)));
    }
    EXPECT_EQ(read.progress.positions, expected);

    for (uint8_t g : {group::kRL78, group::kRL78G10}) {
        TextRead other;
        ASSERT_TRUE(other.Run(text, g));
        // Even for the same four records these layouts report nothing but the starting position.
        EXPECT_EQ(other.progress.positions, std::vector<int>{0});
    }
}

TEST(ImageLayout, ProgressNeverPassesOneHundred) {
    // Many pages from few bytes of file: 256 pages from one line.
    TextRead read;
    // The total for a file this short is 2, so 256 pages would work out at 12800 without the
    // limit.
    ASSERT_TRUE(read.Run("S1zz000011\n", group::kRX1xx));
    EXPECT_EQ(read.progress.positions.back(), 100);
}

// programmerCapacity 640 KB holds 2563 pages (2563 / 4 = 640); the 2564th page is refused.
TEST(ImageLayout, CapacityOnBothSidesOfTheLimit) {
    // The test divides pages by four in whole numbers and refuses a result above the capacity:
    // 2563 / 4 is 640 and passes, 2564 / 4 is 641 and does not. Blocks add four pages at a time,
    // so 640 blocks end at 2560 pages and the next step is already 2564. The flat rows need just
    // one record, since its address alone sets the page count.
    struct Case {
        const char* name;
        uint8_t group;
        std::vector<uint32_t> addresses;
        bool ok;
        uint16_t pageCount;  // at the end, or when refused
    } cases[] = {
        {"page layout, 2563 pages", group::kRX1xx, PageStarts(2563), true, 2563},
        {"page layout, 2564 pages", group::kRX1xx, PageStarts(2564), false, 2564},
        {"block layout, 640 blocks", group::kRL78, PageStarts(640, 1024), true, 2560},
        {"block layout, 641 blocks", group::kRL78, PageStarts(641, 1024), false, 2564},
        {"flat layout, 2563 pages", group::kRL78G10, {2562 * 256}, true, 2563},
        {"flat layout, 2564 pages (tested at the end)", group::kRL78G10, {2563 * 256}, false, 2564},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextRead read;
        EXPECT_EQ(read.Run(OneByteRecords(c.addresses), c.group, kCapacity640), c.ok);
        // A refused file is checked as well: the page or block that went over the capacity is
        // already in the count.
        EXPECT_EQ(read.image->PageCount, c.pageCount);
        if (c.ok) {
            EXPECT_TRUE(read.messages.shown.empty());
            EXPECT_EQ(read.image->LoadedPageCount, c.pageCount);
        } else {
            // An ASSERT, because the lines below index the first message; a refusal must also give
            // one message and no more.
            ASSERT_EQ(read.messages.shown.size(), 1u);
            EXPECT_EQ(read.messages.shown[0].text, "CodeSize Over!");
            EXPECT_EQ(read.messages.shown[0].caption, "ERROR");
            EXPECT_EQ(read.messages.shown[0].icon, Icon::Error);
        }
    }
}

// In the page layout the test follows every byte: the byte that opens the page too many
// is stored, the bytes after it are not.
TEST(ImageLayout, PageLayoutStopsAtTheByteThatOpensThePageTooMany) {
    TextRead read;
    // Seven pages pass, as 7 / 4 is 1 and not above the capacity. The last record opens the eighth
    // with the first of its three bytes.
    EXPECT_FALSE(read.Run(OneByteRecords(PageStarts(7)) + SRecord('3', 7 * 256, {7, 8, 9}),
                          group::kRX1xx, /*capacity=*/1));
    EXPECT_EQ(read.image->PageCount, 8);  // 8 / 4 > 1
    EXPECT_EQ(read.image->Page(7)[0], 7);
    EXPECT_EQ(read.image->Page(7)[1], 0xFF);
}

// The image holds 8193 pages whatever the capacity: more are refused, never stored past
// the buffer.
TEST(ImageLayout, FilesBeyondTheImageAreRefused) {
    // 8193 pages of 256 bytes are the 2,097,408 bytes of the buffer. A capacity of 4096 lets the
    // capacity test pass here, so the image's own bound is what refuses. A block needs four free
    // pages: after 2048 blocks only one is left, so the count stays at 8192. With a capacity of
    // 2048 the same file is reported as over the capacity instead. The binary rows show that a
    // firmware file is held to the buffer size only: 8193 pages are read with a capacity of 640.
    struct Case {
        const char* name;
        uint8_t group;
        uint32_t capacity;
        std::string text;
        bool binary;
        const char* message;  // nullptr: read
        uint16_t pageCount;
    } cases[] = {
        {"page layout, 8193 pages", group::kRA6, 4096, OneByteRecords(PageStarts(8193)), false,
         nullptr, 8193},
        {"page layout, 8194 pages", group::kRA6, 4096, OneByteRecords(PageStarts(8194)), false,
         "Too many pages in file!", 8193},
        {"block layout, 2048 blocks", group::kRL78, 4096, OneByteRecords(PageStarts(2048, 1024)),
         false, nullptr, 8192},
        {"block layout, 2049 blocks", group::kRL78, 4096, OneByteRecords(PageStarts(2049, 1024)),
         false, "Too many pages in file!", 8192},
        {"block layout, 2049 blocks over a capacity of 2048", group::kRL78, 2048,
         OneByteRecords(PageStarts(2049, 1024)), false, "CodeSize Over!", 8192},
        {"SN page beyond 8193 pages", group::kRA6, 4096,
         OneByteRecords(PageStarts(8193)) + "SNADDR=FF000000\n", false, "Too many pages in file!",
         8193},
        {"flat layout, last byte of the buffer", group::kRL78G10, 4096,
         SRecord('3', kImageBufferSize - 1, {1}), false, nullptr, 8193},
        {"flat layout, first byte past the buffer", group::kRL78G10, 4096,
         SRecord('3', kImageBufferSize - 1, {1, 2}), false, "Address out of range!", 8193},
        {"flat layout, address far out", group::kRL78G10, 4096, SRecord('3', 0xFFFFFFF0, {1}),
         false, "Address out of range!", 0},
        {"binary, as long as the buffer", group::kRX1xx, 640, std::string(kImageBufferSize, '\x5A'),
         true, nullptr, 8193},
        {"binary, one byte longer", group::kRX1xx, 640, std::string(kImageBufferSize + 1, 'x'),
         true, "Firmware file is too large!", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextRead read;
        EXPECT_EQ(read.Run(c.text, c.group, c.capacity, c.binary), c.message == nullptr);
        // After a refusal this is what was laid out before it: 8193 when the buffer was filled
        // first, 0 when the first record or the file's size was already too much.
        EXPECT_EQ(read.image->PageCount, c.pageCount);
        if (c.message) {
            ASSERT_EQ(read.messages.shown.size(), 1u);
            EXPECT_EQ(read.messages.shown[0].text, c.message);
            EXPECT_EQ(read.messages.shown[0].caption, "ERROR");
            EXPECT_EQ(read.messages.shown[0].icon, Icon::Error);
        }
    }
}

// A last partial page counts as a page, its tail left at 0xFF: a 1000-byte file is 1024
// bytes on the way to the box, never 768.
TEST(ImageLayout, BinaryModeCountsAPartialLastPage) {
    std::string content(1000, '\0');
    // The bytes count up and wrap at 256, so a shift by less than a page would show; byte 999 is
    // 231.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i);
    TextRead read;
    ASSERT_TRUE(read.Run(content, group::kRX1xx, 640, /*binary=*/true));
    // (1000 + 255) / 256 = 4, which leaves 24 bytes of the last page to be filled.
    EXPECT_EQ(read.image->PageCount, 4);
    EXPECT_EQ(read.image->LoadedPageCount, 4);
    EXPECT_EQ(read.image->ImageBuffer[999], static_cast<uint8_t>(999));
    for (std::size_t i = 1000; i < 1024; ++i) EXPECT_EQ(read.image->ImageBuffer[i], 0xFF) << i;
    // The edges of the rounding: an empty file is read with success and gives 0 pages, 256 bytes
    // give 1, and one byte more gives 2.
    for (std::size_t size : {std::size_t{0}, std::size_t{256}, std::size_t{257}}) {
        TextRead exact;
        ASSERT_TRUE(exact.Run(std::string(size, 'x'), group::kRX1xx, 640, /*binary=*/true));
        EXPECT_EQ(exact.image->PageCount, (size + 255) / 256) << size;
    }
    EXPECT_EQ(read.image->PageList[0], 0xFFFFFFFF);  // no page list is built
    EXPECT_EQ(read.image->PL, kNoParameter);
}

// Where the page of SNAddr goes in each layout.
TEST(ImageLayout, PageOfSNAddr) {
    // An SN line may stand before or after the records. In the rows where it comes first, its page
    // still has to take its place in address order. 0x500 is page 5, 0x1400 is block 5 with
    // entries 20 to 23, and in the flat layout 0x800 is page 8, so nine pages are counted.
    struct Case {
        const char* name;
        uint8_t group;
        std::string text;
        std::vector<uint32_t> pages;
    } cases[] = {
        {"page layout: in the gap, in address order",
         group::kRX1xx,
         "SNADDR=00000500\n" + OneByteRecords({0x000, 0x100, 0x900}),
         {0, 1, 5, 9}},
        {"page layout: among the data pages, not twice",
         group::kRX1xx,
         "SNADDR=00000150\n" + OneByteRecords({0x000, 0x100, 0x900}),
         {0, 1, 9}},
        {"page layout: above the data, at the end",
         group::kRX1xx,
         "SNADDR=0000FF00\n" + OneByteRecords({0x000, 0x100}),
         {0, 1, 0xFF}},
        {"block layout: four entries",
         group::kRL78,
         "SNADDR=00001400\n" + OneByteRecords({0x000, 0x2000}),
         {0, 1, 2, 3, 20, 21, 22, 23, 32, 33, 34, 35}},
        {"flat layout: the count reaches the page of SNAddr", group::kRL78G10,
         "SNADDR=00000800\n" + OneByteRecords({0x000, 0x100}), Range(0, 9)},
        {"flat layout: SNAddr below the data changes nothing", group::kRL78G10,
         "SNADDR=00000010\n" + OneByteRecords({0x300}), Range(0, 4)},
        {"flat layout: SNAddr past the buffer changes nothing", group::kRL78G10,
         "SNADDR=00FFFF00\n" + OneByteRecords({0x000}), Range(0, 1)},
        {"SN line after the data of its own page: not listed twice",
         group::kRX1xx,
         OneByteRecords({0x500}) + "SNADDR=00000510\n",
         {5}},
        {"SN line after the data of its own block: not listed twice",
         group::kRL78,
         OneByteRecords({0x500}) + "SNADDR=000007FF\n",
         {4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextRead read;
        // The read succeeds in each row, also for the flat one whose SNAddr lies past the buffer:
        // there the address is passed over, not refused.
        ASSERT_TRUE(read.Run(c.text, c.group));
        EXPECT_EQ(read.Pages(), c.pages);
    }
}

// An SN line among the records of one page: the page of SNAddr goes in before that page,
// and the page's later bytes stay with its earlier ones.
TEST(ImageLayout, SNLineInsideAPageKeepsThePageWhole) {
    // When the SN line comes, page 3 is already open at position 0. Page 1 has to go in before it,
    // so page 3 ends up at position 1, and the record at 0x0310 must follow it there.
    std::string text = SRecord('1', 0x0300, {0xA1}) + "SNADDR=00000100\n" +
                       SRecord('1', 0x0310, {0xA2}) + SRecord('1', 0x0400, {0xA3});
    TextRead read;
    ASSERT_TRUE(read.Run(text, group::kRX1xx));
    EXPECT_EQ(read.Pages(), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(read.image->Page(1)[0x00], 0xA1);
    // Had the reader kept to the old position, this byte would be in the blank page of SNAddr or
    // in a second entry for page 3.
    EXPECT_EQ(read.image->Page(1)[0x10], 0xA2);
    EXPECT_EQ(WrittenBytes(*read.image), 3u);  // page 1 stays blank

    TextRead block;
    // The same with blocks: SNAddr 0x0400 is block 1 and puts four entries ahead of block 3. Page
    // 12 is then at position 4, and 0x0F00, in page 15, at position 7.
    text = SRecord('1', 0x0C00, {0xB1}) + "SNADDR=00000400\n" + SRecord('1', 0x0F00, {0xB2});
    ASSERT_TRUE(block.Run(text, group::kRL78));
    EXPECT_EQ(block.Pages(), (std::vector<uint32_t>{4, 5, 6, 7, 12, 13, 14, 15}));
    EXPECT_EQ(block.image->Page(4)[0], 0xB1);
    EXPECT_EQ(block.image->Page(7)[0], 0xB2);
    EXPECT_EQ(WrittenBytes(*block.image), 2u);
}

// A failed read keeps what it read so far, and its last-read record matches no file.
TEST(ImageLayout, FailedReadForgetsTheLastFileRead) {
    TextRead read;
    ASSERT_TRUE(read.Run(OneByteRecords({0, 256})));
    EXPECT_EQ(read.image->FileTimeStamp, "20240102030405");
    // These values show that the record was filled, so that the zeros and the empty stamp below
    // are the work of the failed read.
    EXPECT_NE(read.image->FileSize, 0u);
    EXPECT_EQ(read.image->LoadedPageCount, 2);

    // Reads into the same image: the ninth page is never reached, as the eighth already makes 8 /
    // 4 = 2, above the capacity of 1.
    ASSERT_FALSE(read.Run(OneByteRecords(PageStarts(9)), group::kRX1xx, /*capacity=*/1));
    EXPECT_EQ(read.image->PageCount, 8);
    EXPECT_EQ(read.image->FileSize, 0u);
    EXPECT_EQ(read.image->FileTimeStamp, "");
    // PageCount keeps the eight pages laid out, while LoadedPageCount goes to 0, so the two differ
    // after a failure.
    EXPECT_EQ(read.image->LoadedPageCount, 0);
}

}  // namespace
}  // namespace pellox::testing
