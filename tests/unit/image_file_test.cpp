// Reading real files: record files written by common tools, CRLF and LF line ends,
// firmware files, files that do not open.
#include <gtest/gtest.h>

#include <filesystem>

#include "image/file_status.h"
#include "unit/image_fixture.h"

namespace pellox::testing {
namespace {

// The page-list entries that a run of addresses first..last gives in a layout.
std::vector<uint32_t> ExpectedPages(uint8_t group, uint32_t first, uint32_t last) {
    std::vector<uint32_t> pages;
    // Only LayoutForGroup is shared with the reader; the page numbers are worked out here from the
    // addresses, so a mistake in the reader's own page arithmetic shows up as a difference.
    switch (LayoutForGroup(group)) {
        case ImageLayout::Block:
            // A block is 1024 bytes, four list entries, and is listed whole even when the data
            // touch part of it. For 0x1FF80..0x2055B the blocks are 127 to 129, so the entries run
            // from 508 to 519.
            for (uint32_t p = first / 1024 * 4; p < (last / 1024 + 1) * 4; ++p) pages.push_back(p);
            break;
        case ImageLayout::Flat:
            // `first` plays no part: the flat image starts at address 0, so the pages below the
            // data are listed too.
            for (uint32_t p = 0; p <= last / 256; ++p) pages.push_back(p);
            break;
        case ImageLayout::Page:
            // The same run gives 0x1FF..0x205, seven entries, because neither end lies on a page
            // boundary.
            for (uint32_t p = first / 256; p <= last / 256; ++p) pages.push_back(p);
            break;
    }
    return pages;
}

// Each file holds sample.bin from its start address; read in each layout, the image
// holds exactly those bytes there and 0xFF everywhere else in its pages.
TEST(ImageFile, FilesOfCommonToolsReadAsTheBinaryTheyCameFrom) {
    const std::string sample = ReadWhole(DataDir() + "sample.bin");
    // The last address and the expected bytes below follow from this size, so a changed sample
    // file stops the test here.
    ASSERT_EQ(sample.size(), 1500u);
    struct Case {
        const char* file;
        uint32_t start;
    } cases[] = {
        {"objcopy_s1.mot", 0x1080},     {"objcopy_s2.mot", 0x1FF80},    {"objcopy_s3.mot", 0x1FF80},
        {"objcopy_s3_lf.mot", 0x1FF80}, {"objcopy.hex", 0x1FF80},       {"objcopy_lf.hex", 0x1FF80},
        {"srec_cat.mot", 0x2040},       {"srec_cat_crlf.mot", 0x1FF80}, {"srec_cat.hex", 0x1FF80},
        {"srec_cat_i16.hex", 0x1FF80},
    };
    for (const auto& c : cases) {
        for (uint8_t g : {group::kRL78, group::kRL78G10, group::kRA4}) {
            SCOPED_TRACE(std::string(c.file) + " group " + std::to_string(g));
            ReadFile read;
            ASSERT_TRUE(read.Run(DataDir() + c.file, g));
            const ProgramImage& image = *read.image;
            // Inclusive, as ExpectedPages wants it: 0x1080 with 1500 bytes ends at 0x165B.
            uint32_t last = c.start + static_cast<uint32_t>(sample.size()) - 1;
            std::vector<uint32_t> pages(image.PageList.begin(),
                                        image.PageList.begin() + image.PageCount);
            EXPECT_EQ(pages, ExpectedPages(g, c.start, last));
            std::size_t mismatches = 0;
            for (std::size_t i = 0; i < std::size_t{image.PageCount} * 256; ++i) {
                // The buffer is indexed by image page, not by address, so PageList gives the way
                // back: with 0x11 as its second entry, byte 0x105 of the buffer belongs to address
                // 0x1105.
                uint32_t address = image.PageList[i / 256] * 256 + i % 256;
                uint8_t expected = address >= c.start && address <= last
                                       ? static_cast<uint8_t>(sample[address - c.start])
                                       : 0xFF;
                // Counted rather than checked one by one, so that a shifted image gives one
                // failure and not hundreds.
                mismatches += image.ImageBuffer[i] != expected;
            }
            EXPECT_EQ(mismatches, 0u);
        }
    }
}

TEST(ImageFile, CrlfFileReadsExactlyLikeItsLfTwin) {
    for (auto [crlf, lf] : {std::pair{"objcopy.hex", "objcopy_lf.hex"},
                            std::pair{"objcopy_s3.mot", "objcopy_s3_lf.mot"}}) {
        SCOPED_TRACE(crlf);
        ReadFile a, b;
        ASSERT_TRUE(a.Run(DataDir() + crlf));
        ASSERT_TRUE(b.Run(DataDir() + lf));
        EXPECT_EQ(a.image->PageCount, b.image->PageCount);
        // The whole buffer and the whole list are compared, also beyond the pages in use, so both
        // reads must leave the unused rest alike.
        EXPECT_TRUE(a.image->ImageBuffer == b.image->ImageBuffer);
        EXPECT_TRUE(a.image->PageList == b.image->PageList);
    }
}

TEST(ImageFile, ParameterLinesOfAFile) {
    ReadFile read;
    ASSERT_TRUE(read.Run(DataDir() + "params.mot"));
    EXPECT_EQ(read.image->PL, 0x00012345u);
    EXPECT_EQ(read.image->SNAddr, 0xFF00u);
    EXPECT_EQ(read.image->SNDate, 0x20240131u);
    // The one parameter of the five that must still be unset after the read.
    EXPECT_EQ(read.image->SNStar, kNoParameter);
    EXPECT_EQ(read.image->SNMax, 0x9999u);
    std::vector<uint32_t> pages(read.image->PageList.begin(),
                                read.image->PageList.begin() + read.image->PageCount);
    // The last entry is the page of SNAddr, 0xFF00 / 256 = 0xFF, listed after the run of pages
    // 0x20 to 0x26.
    EXPECT_EQ(pages, (std::vector<uint32_t>{0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0xFF}));
}

// A successful read records size and time stamp of the file, and where it came from.
TEST(ImageFile, SuccessfulReadRecordsTheFile) {
    std::string path = DataDir() + "srec_cat.mot";
    ReadFile read;
    ASSERT_TRUE(read.Run(path));
    // The expected values are asked of the file system, since the time stamp depends on when the
    // data file was written on this machine.
    auto status = StatFile(path);
    ASSERT_TRUE(status);
    EXPECT_EQ(read.image->FileSize, status->size);
    EXPECT_EQ(read.image->FileTimeStamp, status->timeStamp);
    // Two empty stamps would also be equal, so the length is checked too.
    EXPECT_EQ(read.image->FileTimeStamp.size(), 14u);
    // 1500 bytes would fit in six pages, but from 0x2040 they reach 0x261B and so touch the seven
    // pages 0x20 to 0x26.
    EXPECT_EQ(read.image->LoadedPageCount, 7);
    EXPECT_EQ(read.image->LoadedFilePath, path);
    EXPECT_EQ(read.image->LoadedBinaryMode, 0);
}

TEST(ImageFile, FilesThatDoNotOpen) {
    TempDir dir;
    for (bool binary : {false, true}) {
        // The second path is the folder itself: it exists, yet must be refused with the same
        // message as a missing file.
        for (const std::string& path : {dir.Path() + "/missing.mot", dir.Path()}) {
            SCOPED_TRACE(path + (binary ? " binary" : " record"));
            ReadFile read;
            read.image->PageCount = 9;  // a page count of a file before
            // Not zero, so that the 0 expected below has to come from the failed read and not from
            // a fresh image.
            read.image->LoadedPageCount = 9;
            EXPECT_FALSE(read.Run(path, group::kRX1xx, binary));
            ASSERT_EQ(read.messages.shown.size(), 1u);
            EXPECT_EQ(read.messages.shown[0].text, "Can not open file!");
            EXPECT_EQ(read.messages.shown[0].caption, "ERROR");
            EXPECT_EQ(read.messages.shown[0].icon, Icon::Error);
            EXPECT_EQ(read.image->LoadedPageCount, 0);
        }
    }
}

}  // namespace
}  // namespace pellox::testing
