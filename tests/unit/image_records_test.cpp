// Record lines and parameter lines, each read alone in the page layout.
#include <gtest/gtest.h>

#include "image/parameter_lines.h"
#include "unit/image_fixture.h"

namespace pellox::testing {
namespace {

// Feeds short texts to the image reader and checks the bytes, page numbers, parameter values and
// messages that come out. TextRead carries a text through a full read, and the tests then inspect
// its image, page list and recorded messages. The table tests build a fresh TextRead for each
// case, so no base address or page carries over to the next one. The record cases pin down which
// malformed lines are tolerated, while the parameter cases add a digit rule that fails the read.
// The last test calls the line handlers directly and so sees state that a full read has already
// resolved.
const char* const k16 = "000102030405060708090A0B0C0D0E0F";  // bytes 0x00 to 0x0F

// A run of consecutive expected bytes from address on; it may cross into the next page or wrap
// past 0xFFFFFFFF.
struct Bytes {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// Counting(0, 16) is the decoded form of k16, so a case can state its text and its bytes
// separately. The cast wraps values past 0xFF back to 0.
std::vector<uint8_t> Counting(uint8_t first, int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(first + i));
    return v;
}

TEST(ImageRecords, LinesGiveAddressesAndBytes) {
    // The count field of an S-record covers address, data and checksum: 0x13 is 2 + 16 + 1 for S1,
    // 0x14 is 3 + 16 + 1 for S2, 0x15 is 4 + 16 + 1 for S3. An Intel HEX count covers the data
    // alone, so the same 16 bytes have 0x10 there.
    struct Case {
        const char* name;
        std::string text;
        std::vector<Bytes> expected;  // every byte other than 0xFF in the pages in use
        // Page numbers are the address divided by 256, so 0x10100 lies in page 0x101. Their order
        // counts too: the wrapping record lists 0xFFFFFF before 0.
        std::vector<uint32_t> pages;
    } cases[] = {
        {"S1", std::string("S1130000") + k16 + "E4\n", {{0x0000, Counting(0, 16)}}, {0}},
        {"S2", std::string("S214012340") + k16 + "00\n", {{0x012340, Counting(0, 16)}}, {0x123}},
        {"S3",
         std::string("S31512345678") + k16 + "00\n",
         {{0x12345678, Counting(0, 16)}},
         {0x123456}},
        {"Intel 00", std::string(":10010000") + k16 + "00\n", {{0x0100, Counting(0, 16)}}, {1}},
        {"Intel 04 sets the base",
         std::string(":020000040001F9\n:10010000") + k16 + "00\n",
         {{0x10100, Counting(0, 16)}},
         {0x101}},
        {"Intel 02 sets the base (times 16)",
         std::string(":020000021000EC\n:10010000") + k16 + "00\n",
         {{0x10100, Counting(0, 16)}},
         {0x101}},
        {"Intel 01 ends the reading",
         std::string(":0400000011223344AA\n:00000001FF\n:10010000") + k16 + "00\n",
         {{0, {0x11, 0x22, 0x33, 0x44}}},
         {0}},
        {"no S-record ends the reading",
         std::string("S9030000FC\nS1130000") + k16 + "E4\n",
         {{0, Counting(0, 16)}},
         {0}},
        {"lower-case digits",
         "S1130a00a0b1c2d3e4f5a6b7c8d9eaf00112233400\n",
         {{0x0A00,
           {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0xA6, 0xB7, 0xC8, 0xD9, 0xEA, 0xF0, 0x01, 0x12,
            0x23, 0x34}}},
         {0x0A}},
        {"a wrong checksum is accepted",
         std::string("S1130000") + k16 + "00\n",
         {{0, Counting(0, 16)}},
         {0}},
        {"s1, leading blank, S0, S5, Intel 03 and 05 are skipped",
         std::string("s1130000") + k16 + "E4\n S1130000" + k16 +
             "E4\nS0030000FC\n"
             "S5030001FB\n:0400000300001000E9\n:04000005000010000000\n",
         {},
         {}},
        {"a line cut short: the missing bytes read 0xFF, a half byte its one digit",
         "S1130000AB0\n",
         {{0, {0xAB, 0x00}}},
         {0}},
        {"a byte with a non-hexadecimal digit reads 0xFF",
         "S1070000ZZ11G022\n",
         {{0, {0xFF, 0x11, 0xFF, 0x22}}},
         {0}},
        {"the byte count is not compared with the line",
         "S1050000112233445566\n",
         {{0, {0x11, 0x22}}},
         {0}},
        {"a non-hexadecimal S1 address is 0xFFFFFFFF, and the next byte wraps to 0",
         "S105zz001122\n",
         {{0xFFFFFFFF, {0x11}}, {0, {0x22}}},
         {0xFFFFFF, 0}},
        {"a non-hexadecimal Intel address is the base minus one",
         ":020000040001F9\n:02zz00001122\n",
         {{0xFFFF, {0x11, 0x22}}},
         {0xFF, 0x100}},
        {"a CR before the line end is not part of the line",
         "S1050000ABCD\r\n",
         {{0, {0xAB, 0xCD}}},
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextRead read;
        ASSERT_TRUE(read.Run(c.text));
        EXPECT_EQ(read.Pages(), c.pages);
        std::size_t expectedWritten = 0;
        for (const auto& run : c.expected) {
            for (std::size_t k = 0; k < run.bytes.size(); ++k) {
                // The sum is 32-bit and wraps, as the reader's address does: 0xFFFFFFFF plus 1 is
                // 0.
                uint32_t address = run.address + static_cast<uint32_t>(k);
                EXPECT_EQ(ByteAt(*read.image, address), run.bytes[k]) << std::hex << address;
                // An expected 0xFF looks the same as an unwritten byte, so it is left out of the
                // count: FF 11 FF 22 adds 2.
                expectedWritten += run.bytes[k] != 0xFF;
            }
        }
        // The total catches stray bytes at addresses that the case does not list.
        EXPECT_EQ(WrittenBytes(*read.image), expectedWritten);
        EXPECT_TRUE(read.messages.shown.empty());
    }
}

// A count field that is not hexadecimal reads as -1: 65535 bytes in Intel HEX, 65532 in S1.
TEST(ImageRecords, NonHexadecimalCountGivesLongRecordsOf0xFF) {
    // From the 65535 that -1 gives as a count, S1 takes off 3 bytes for address and checksum, and
    // S3 takes off 5.
    struct Case {
        const char* text;
        uint32_t bytes;
    } cases[] = {{":zz00000011\n", 65535}, {"S1zz000011\n", 65532}, {"S3zz0000000011\n", 65530}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextRead read;
        ASSERT_TRUE(read.Run(c.text));
        // Rounded up to whole pages, each of the three lengths gives 256. Only the first byte is
        // present in the text, hence the single written byte below.
        EXPECT_EQ(read.image->PageCount, (c.bytes + 255) / 256);
        EXPECT_EQ(ByteAt(*read.image, 0), 0x11);
        EXPECT_EQ(WrittenBytes(*read.image), 1u);
    }
}

TEST(ImageRecords, AFileWithoutDataRecordsSucceedsEmpty) {
    TextRead read;
    ASSERT_TRUE(read.Run("S00600004844521B\nS9030000FC\n"));
    EXPECT_EQ(read.image->PageCount, 0);
    EXPECT_EQ(read.image->LoadedPageCount, 0);
    ASSERT_TRUE(read.Run(""));
    EXPECT_EQ(read.image->PageCount, 0);
}

// --- Parameter lines ---------------------------------------------------------------

struct Parameters {
    // Each value starts as kNoParameter, so a case names just what its lines set and the
    // comparison also proves that the others stayed untouched.
    uint32_t pl = kNoParameter, snAddr = kNoParameter, snDate = kNoParameter, snStar = kNoParameter,
             snMax = kNoParameter;
};

TEST(ImageParameters, LinesSetTheirValues) {
    // PL takes decimal digits only and packs each into four bits, so 00012345 becomes 0x12345,
    // whereas SN values may hold hexadecimal digits. An SN key is the four characters after the
    // prefix, which is why "MAX " with its blank is known and "MAX=" is not.
    struct Case {
        std::string text;
        Parameters expected;
        const char* message;  // nullptr: the read succeeds
    } cases[] = {
        {"PL=00012345", {.pl = 0x12345}, nullptr},
        {"PL00012345", {.pl = 0x12345}, nullptr},
        {":PL=00012345", {.pl = 0x12345}, nullptr},
        {":PL00012345", {.pl = 0x12345}, nullptr},
        {"PL=0001A345", {}, "BCD Format ERR!"},
        {":PL=0001A345", {}, "BCD Format ERROR!"},
        {"PL0001234a", {}, "BCD Format ERR!"},
        {"PL=1234", {.pl = 0x1234}, nullptr},            // missing positions pass
        {"PL=1234 678", {.pl = kNoParameter}, nullptr},  // a blank passes, value unusable
        {"PL=00012345999", {.pl = 0x12345}, nullptr},    // past the eighth digit ignored
        {"pl=00012345", {}, nullptr},                    // case-sensitive: not a PL line
        {"PL=00000001\nPL=00000002", {.pl = 2}, nullptr},
        {"SNADDR=0000FF00", {.snAddr = 0xFF00}, nullptr},
        {"SNADDR0000ff00", {.snAddr = 0xFF00}, nullptr},
        {":SNADDR=0000FF00", {.snAddr = 0xFF00}, nullptr},
        {"SNDATE=20240131", {.snAddr = kNoParameter, .snDate = 0x20240131}, nullptr},
        {":SNSTAR00000001FF", {.snStar = 1}, nullptr},
        {"SNMAX =00009999", {.snMax = 0x9999}, nullptr},
        {"SNMAX=00009999", {}, nullptr},  // key "MAX=" is not known
        {"SN ADDR=00001000", {}, nullptr},
        {"SNADDR=12", {.snAddr = 0x12}, nullptr},
        {"SNADDR=", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextRead read;
        bool ok = read.Run(c.text + "\n");
        const ProgramImage& image = *read.image;
        // A failing case is judged by its message alone; its expected values are not compared.
        if (c.message) {
            EXPECT_FALSE(ok);
            ASSERT_EQ(read.messages.shown.size(), 1u);
            EXPECT_EQ(read.messages.shown[0].text, c.message);
            EXPECT_EQ(read.messages.shown[0].caption, "ERROR");
            EXPECT_EQ(read.messages.shown[0].icon, Icon::Error);
            continue;
        }
        EXPECT_TRUE(ok);
        EXPECT_TRUE(read.messages.shown.empty());
        EXPECT_EQ(image.PL, c.expected.pl);
        EXPECT_EQ(image.SNAddr, c.expected.snAddr);
        EXPECT_EQ(image.SNDate, c.expected.snDate);
        EXPECT_EQ(image.SNStar, c.expected.snStar);
        EXPECT_EQ(image.SNMax, c.expected.snMax);
    }
}

// Every SN line, known key or not, puts the page of SNAddr into the page list.
TEST(ImageParameters, SNLinesAddThePageOfSNAddr) {
    // RL78 adds the whole group of four pages around the address, so page 0xFF brings 0xFC to
    // 0xFF. Where no known ADDR key has set SNAddr, it is still kNoParameter, and the page comes
    // from that value: 0xFFFFFF.
    struct Case {
        const char* text;
        uint8_t group;
        std::vector<uint32_t> pages;
    } cases[] = {
        {"SNADDR=0000FF00\n", group::kRX1xx, {0xFF}},
        {"SNADDR=0000FF00\n", group::kRL78, {0xFC, 0xFD, 0xFE, 0xFF}},
        {"SNMAX=00009999\n", group::kRX1xx, {0xFFFFFF}},
        {"SN ADDR=00001000\n", group::kRL78, {0xFFFFFC, 0xFFFFFD, 0xFFFFFE, 0xFFFFFF}},
        {"PL=00012345\n", group::kRX1xx, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextRead read;
        ASSERT_TRUE(read.Run(c.text, c.group));
        EXPECT_EQ(read.Pages(), c.pages);
        // HandleSNLine leaves this at 1, so 0 here shows that the full read has dealt with the
        // request.
        EXPECT_EQ(read.image->SerialPagePending, 0);
    }
}

// The digit rule ends the read where it stands: the pages before it stay counted.
TEST(ImageParameters, BrokenDigitRuleEndsTheRead) {
    TextRead read;
    // The last record would add page 2; its absence below shows that reading stopped at the PL
    // line.
    EXPECT_FALSE(read.Run("S1050000AABB\nPL=0000000F\nS1050200CCDD\n"));
    EXPECT_EQ(read.Pages(), std::vector<uint32_t>{0});
    EXPECT_EQ(read.messages.Texts(), std::vector<std::string>{"BCD Format ERR!"});
}

TEST(ImageParameters, HandlersReadTheLineAfterItsPrefix) {
    // One image serves all the calls, so the second PL value has to replace the first.
    ProgramImage image;
    Result failure;
    EXPECT_TRUE(HandlePLLine(image, ":PL=00000042", LineForm::IntelHex, failure));
    EXPECT_EQ(image.PL, 0x42u);
    EXPECT_TRUE(HandlePLLine(image, "PL00000043", LineForm::SRecord, failure));
    EXPECT_EQ(image.PL, 0x43u);
    // The SN handler takes no failure argument, as it has no digit rule to break.
    HandleSNLine(image, ":SNSTAR=ABCDEF01", LineForm::IntelHex);
    EXPECT_EQ(image.SNStar, 0xABCDEF01u);
    EXPECT_EQ(image.SerialPagePending, 1);
    EXPECT_FALSE(failure.HasMessage());
}

}  // namespace
}  // namespace pellox::testing
