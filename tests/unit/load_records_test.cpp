// The records that Load and the firmware update put into the box, byte by byte.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "firmware/firmware_update.h"
#include "image/program_image.h"
#include "image/title_field.h"
#include "operations/load.h"
#include "session/session_settings.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

// A record frame as the tables give it: the head, then 0xFF wherever nothing is listed.
Bytes BlankRecord(uint8_t code, uint32_t address) {
    // The frame is 8 bytes of head and address followed by 256 bytes of data, 264 in all. Offsets
    // in the tests below count from the start of the frame, so data begins at byte 8.
    Bytes frame(264, 0xFF);
    frame[0] = 0xAA;
    frame[1] = code;
    frame[2] = 0x04;
    frame[3] = 0x01;
    // The address goes low byte first: 0xFFF48100 becomes 00 81 F4 FF in bytes 4 to 7.
    for (int i = 0; i < 4; ++i) frame[4 + i] = static_cast<uint8_t>(address >> (8 * i));
    return frame;
}
void Put32(Bytes& frame, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) frame[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// The title field is bytes 8 to 71. Spaces go in first because the title and its zero byte
// overwrite them: "blink" takes bytes 8 to 12, the zero byte 13, and spaces stay from 14 on. The
// title may have 63 bytes at most, or the zero byte would land outside the field.
void PutTitle(Bytes& frame, const std::string& title) {
    for (std::size_t i = 8; i < 72; ++i) frame[i] = 0x20;
    std::copy(title.begin(), title.end(), frame.begin() + 8);
    frame[8 + title.size()] = 0;
}

template <typename Build>
Bytes Built(Build build) {
    // The buffer is larger than a 264-byte record and filled with 0xEE, so a byte the builder
    // forgets, or a wrong length, shows up in the comparison. A builder that returns 0 gives an
    // empty result, which is how the tests below check that nothing was built.
    std::array<uint8_t, 300> buffer;
    buffer.fill(0xEE);
    int n = build(buffer.data());
    return Bytes(buffer.begin(), buffer.begin() + n);
}

TEST(LoadRecords, BitRateParamsByGroup) {
    struct Case {
        uint8_t group;
        uint32_t bitRate;
        uint16_t clock;
        Bytes expected;
    };
    // Bytes 0 and 1 are the bit rate divided by 100, high byte first: 115200 gives 1152, or 04 80.
    // For RX1xx and RX61x, bytes 2 and 3 are the clock times 100, so 12 gives 1200, or 04 B0, and
    // four fixed bytes follow. The other groups expect zeros there even when a clock is set.
    const Case cases[] = {
        {group::kRX1xx,
         115200,
         12,
         {0x04, 0x80, 0x04, 0xB0, 0x02, 0x04, 0x04, 0xC9, 0, 0, 0, 0, 0, 0, 0, 0}},
        {group::kRX61x,
         500000,
         20,
         {0x13, 0x88, 0x07, 0xD0, 0x02, 0x04, 0x04, 0xC9, 0, 0, 0, 0, 0, 0, 0, 0}},
        {group::kRL78, 500000, 12, {0x13, 0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {group::kRX65x, 1000000, 12, {0x27, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {group::kRA6, 9600, 0, {0x00, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SessionSettings s;
        s.BitRateParams.fill(0xAB);  // rebuilt whole
        s.TargetGroup = c.group;
        s.BitRate = c.bitRate;
        s.ExternalClock = c.clock;
        BuildBitRateParams(s);
        EXPECT_EQ(Bytes(s.BitRateParams.begin(), s.BitRateParams.end()), c.expected)
            << int(c.group);
    }
}

// Seventy pages are filled although PageCount starts at 1, so a test can raise the count past the
// 64 entries of one page-list record. Box page numbers go up in threes from 0x100, so an index
// written in place of a PageList entry would be noticed.
class LoadRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        image.FileTitle = "blink";
        for (std::size_t i = 0; i < 70; ++i) {
            for (std::size_t k = 0; k < kImagePageSize; ++k)
                image.Page(i)[k] = static_cast<uint8_t>(i * 5 + k);
            image.PageList[i] = 0x100 + static_cast<uint32_t>(i) * 3;
        }
        image.PageCount = 1;
        // No parameter lines: the reader leaves every value at 0xFFFFFFFF.
        image.PL = image.SNAddr = image.SNDate = image.SNStar = image.SNMax = kNoParameter;
        s.TargetGroup = group::kRX1xx;
        s.PowerOutput = kPowerOutput3V;
        s.InterfaceMode = kInterfaceFine;
        s.BitRate = 115200;
        s.ExternalClock = 12;
        s.ForgetIDCode = 1;
        for (std::size_t i = 0; i < s.IDCode.size(); ++i)
            s.IDCode[i] = static_cast<uint8_t>(0x40 + i);
        s.BlockCount = 0x0123;
        // This comes last because the parameters are derived from the group, bit rate and clock
        // set above.
        BuildBitRateParams(s);
    }
    ProgramImage image;
    SessionSettings s;
};

TEST_F(LoadRecordsTest, TitleRecordWithoutParameterLines) {
    Bytes expected = BlankRecord(0x21, 0xFFF48000);
    PutTitle(expected, "blink");
    // Bytes 88-91, 96-99, 104-107, 112-115 and 120-123 stay 0xFF.
    expected[134] = 1;
    expected[135] = 0;
    for (std::size_t i = 0; i < 16; ++i) expected[136 + i] = static_cast<uint8_t>(0x40 + i);
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildLoadTitleRecord(s, image, f); }), expected);
}

TEST_F(LoadRecordsTest, TitleRecordCarriesTheParameterValues) {
    image.SNAddr = 0x11223344;
    image.SNDate = 0x20261217;
    image.SNStar = 0x00000001;
    image.SNMax = 0x00009999;
    image.PL = 0x12345678;
    Bytes expected = BlankRecord(0x21, 0xFFF48000);
    PutTitle(expected, "blink");
    // Each value goes low byte first into its own slot, 8 bytes after the one before, and the 4
    // bytes between slots stay 0xFF. SNDate, for example, goes out as 17 12 26 20.
    Put32(expected, 88, 0x11223344);
    Put32(expected, 96, 0x20261217);
    Put32(expected, 104, 0x00000001);
    Put32(expected, 112, 0x00009999);
    Put32(expected, 120, 0x12345678);
    expected[134] = 1;
    expected[135] = 0;
    for (std::size_t i = 0; i < 16; ++i) expected[136 + i] = static_cast<uint8_t>(0x40 + i);
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildLoadTitleRecord(s, image, f); }), expected);
}

TEST_F(LoadRecordsTest, TargetAndParameterRecords) {
    Bytes target = BlankRecord(0x21, 0xFFF48100);
    Put32(target, 8, group::kRX1xx);
    Put32(target, 12, kPowerOutput3V);
    target[16] = 0;  // the Load button clears the device name
    target[120] = kInterfaceFine;
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildLoadTargetRecord(s, f); }), target);

    // A name that is there goes out only for a connected target.
    s.DeviceName[0] = 3;
    s.DeviceName[1] = 'R';
    s.DeviceName[2] = '5';
    s.DeviceName[3] = 'F';
    // Without a connected target the count from DeviceName[0] still goes out, but bytes 17 to 19
    // stay 0xFF.
    target[16] = 3;
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildLoadTargetRecord(s, f); }), target);
    s.TargetConnected = true;
    target[17] = 'R';
    target[18] = '5';
    target[19] = 'F';
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildLoadTargetRecord(s, f); }), target);

    image.PageCount = 65;
    Bytes parameters = BlankRecord(0x21, 0xFFF48200);
    Put32(parameters, 8, 1);
    Put32(parameters, 12, 0);
    parameters[24] = 7;
    const Bytes params{0x04, 0x80, 0x04, 0xB0, 0x02, 0x04, 0x04, 0xC9, 0, 0, 0, 0, 0, 0, 0, 0};
    // The 16 bit rate bytes start at the odd offset 25 and end at 40; bytes 41 to 55 stay 0xFF.
    std::copy(params.begin(), params.end(), parameters.begin() + 25);
    Put32(parameters, 56, 0x0123);
    Put32(parameters, 60, 65);
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildLoadParameterRecord(s, image, f); }), parameters);
}

TEST_F(LoadRecordsTest, PageListRecordsEndInUnusedEntries) {
    // One page: entry 0 is its box page, the other 63 entries 0xFFFFFFFF.
    Bytes one = BlankRecord(0x21, 0xFFF48300);
    Put32(one, 8, 0x100);
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildPageListRecord(image, 0, f); }), one);

    // 65 pages: the second record, at 0xFFF48400, holds entry 64 alone.
    image.PageCount = 65;
    // A partly filled record counts as a whole one: 65 pages need one record of 64 entries and one
    // more for the last.
    EXPECT_EQ(PageListRecords(65), 2u);
    Bytes second = BlankRecord(0x21, 0xFFF48400);
    Put32(second, 8, 0x100 + 64 * 3);
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildPageListRecord(image, 1, f); }), second);
    Bytes first = Built([&](uint8_t* f) { return BuildPageListRecord(image, 0, f); });
    ASSERT_EQ(first.size(), 264u);
    // Only the low byte of each entry is compared, so the 0x100 part drops out: entry 63 gives
    // 189. The size is asserted first because this loop reads as far as byte 260.
    for (uint32_t k = 0; k < 64; ++k) EXPECT_EQ(first[8 + 4 * k], uint8_t(0x100 + k * 3)) << k;

    // The room for the page list ends where the page records begin.
    EXPECT_EQ(kLoadMaxPages, 2880u);
    // At 64 entries a record, 2880 pages fill records 0 to 44. Record 45 would start at 0xFFF48300
    // + 45 * 256 = 0xFFF4B000, the address of the first page record, so nothing may be built for
    // it.
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildPageListRecord(image, 45, f); }), Bytes{});
}

TEST_F(LoadRecordsTest, PageRecordsOfLoadAndFirmware) {
    // The address follows the page's index in the image, not its PageList entry: page 64 goes to
    // 0xFFF4F000. PageCount is still 1 here, so these builders do not limit the index by it.
    Bytes page = BlankRecord(0x21, 0xFFF4B000 + 64 * 256);
    std::copy(image.Page(64), image.Page(64) + 256, page.begin() + 8);
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildLoadPageRecord(image, 64, f); }), page);
    // The firmware's page record differs from Load's in the code byte alone.
    page[1] = 0x24;
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildFirmwarePageRecord(image, 64, f); }), page);
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildFirmwarePageRecord(image, kImagePages, f); }),
              Bytes{});
}

TEST_F(LoadRecordsTest, FirmwareTitleRecordEndsInItsMark) {
    Bytes expected = BlankRecord(0x24, 0xFFF48000);
    PutTitle(expected, "blink");
    // The mark follows directly after the 64-byte title field, and everything from byte 76 on
    // stays 0xFF.
    expected[72] = 0x55;
    expected[73] = 0xAA;
    expected[74] = 0x00;
    expected[75] = 0x00;
    EXPECT_EQ(Built([&](uint8_t* f) { return BuildFirmwareTitleRecord(image, f); }), expected);
}

// Titles of 64 bytes or more keep 63 bytes, never half a character, then the zero byte.
TEST(TitleField, LongTitlesAreCutAtACharacterBoundary) {
    const std::string ascii63(63, 'a');
    const std::string twoByte = "\xC3\xA9";  // é
    struct Case {
        std::string title;
        std::string fitted;
    };
    // A title of up to 63 bytes is kept whole. In the last case 61 letters and a four-byte
    // character make 65 bytes; only two bytes of the character would fit, so all four are dropped
    // and 61 remain.
    const Case cases[] = {
        {"", ""},
        {ascii63, ascii63},
        {ascii63 + "b", ascii63},
        {std::string(100, 'x'), std::string(63, 'x')},
        // The 63rd and 64th bytes are one character: it goes whole.
        {std::string(62, 'a') + twoByte, std::string(62, 'a')},
        {std::string(61, 'a') + twoByte + "z", std::string(61, 'a') + twoByte},
        // A four-byte character across the cut.
        {std::string(61, 'a') + "\xF0\x9F\x98\x80", std::string(61, 'a')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitTitle(c.title), c.fitted) << c.title.size();
        std::array<uint8_t, 64> field;
        field.fill(0xEE);
        StoreTitleField(field.data(), c.title);
        EXPECT_EQ(std::string(field.begin(), field.begin() + c.fitted.size()), c.fitted);
        EXPECT_EQ(field[c.fitted.size()], 0);
        // The rest of the field must be spaces, not zeros or the 0xEE put there beforehand. With a
        // 63-byte title the zero byte is the last of the field and this loop checks nothing.
        for (std::size_t i = c.fitted.size() + 1; i < field.size(); ++i) EXPECT_EQ(field[i], 0x20);
    }
}

}  // namespace
}  // namespace pellox
