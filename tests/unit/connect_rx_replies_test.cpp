// The replies of the RX1xx-RX2xx and RX61x-RX64x connect that carry the flash map: what is
// read from them, and which are refused (nothing read, Connect stops as abnormal).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/connect_rx.h"
#include "session/session_settings.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends v most significant byte first, so 0xFFFC0000 becomes FF FC 00 00. Addresses and block
// sizes in these replies use this order, while the count field in Reply goes low byte first;
// mixing the two up gives replies that fail for the wrong reason.
void BE(Bytes& b, uint32_t v) {
    // The counter must be signed: it runs 24, 16, 8, 0 and ends at -8, which an unsigned type
    // could not reach.
    for (int i = 24; i >= 0; i -= 8) b.push_back(static_cast<uint8_t>(v >> i));
}

// 55, status, count of `data`, data, closing byte; `count` overrides the count field.
Bytes Reply(uint8_t status, const Bytes& data, int count = -1) {
    // Any negative count means the true size of the data. An explicit count changes the field
    // alone and leaves the data as it is, which is how a test builds a reply whose count and
    // length disagree.
    const uint16_t n =
        count < 0 ? static_cast<uint16_t>(data.size()) : static_cast<uint16_t>(count);
    // Low byte first: a count of 1769, which is 0x06E9, goes out as E9 06.
    Bytes r{0x55, status, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    r.insert(r.end(), data.begin(), data.end());
    r.push_back(0x00);
    return r;
}

// n is written as given and never compared with the pairs, so a test can announce two areas and
// list one. Each pair takes 8 bytes, so k pairs make 1 + 8k bytes of data.
Bytes Pairs(uint8_t n, const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    Bytes b{n};
    for (auto [s, e] : pairs) {
        BE(b, s);
        BE(b, e);
    }
    return b;
}

// Builds the 25 data bytes of the uniform form: the mark 0xDD and six 32-bit values. Counted from
// the start of the reply, code block size s is at bytes 9-12, code block number c at 13-16, data
// block size d at 21-24 and data block number e at 25-28; the other two values stay zero.
Bytes Uniform(uint32_t s, uint32_t c, uint32_t d, uint32_t e) {
    Bytes b{0xDD};
    for (uint32_t v : {0u, s, c, 0u, d, e}) BE(b, v);
    return b;
}

// Each record is a length byte followed by its characters, after one byte with the number of
// records. A count passed in reaches only the count field, as in Reply.
Bytes Devices(const std::vector<std::string>& names, int count = -1) {
    Bytes data{static_cast<uint8_t>(names.size())};
    for (const std::string& n : names) {
        data.push_back(static_cast<uint8_t>(n.size()));
        data.insert(data.end(), n.begin(), n.end());
    }
    return Reply(0x02, data, count);
}

TEST(RXDeviceInquiry, RecordsAreReadIntoTheShapeOfDeviceName) {
    // The escape \x30 ends at the R because R is no hexadecimal digit. A digit or a letter from A
    // to F there would be drawn into the escape.
    auto records = ParseRXDeviceInquiry(Devices({"\x35\x36\x31\x30RX631", "abcdRX231"}));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    // A parsed record keeps its length in element 0 and its text from element 1, so nine
    // characters fill elements 1 to 9 and element 10 is the zero after them.
    EXPECT_EQ((*records)[1][0], 9);
    EXPECT_EQ(std::string((*records)[1].begin() + 1, (*records)[1].begin() + 10), "abcdRX231");
    EXPECT_EQ((*records)[1][10], 0) << "zero after the record";
    // A reply with no records is accepted and gives an empty list, which is different from a
    // refusal.
    EXPECT_TRUE(ParseRXDeviceInquiry(Devices({}))->empty());
    // The longest record that is taken; Refusals has the same reply with 64 characters.
    EXPECT_EQ(ParseRXDeviceInquiry(Devices({std::string(63, 'x')}))->size(), 1u);
}

TEST(RXDeviceInquiry, ACountLargerThanTheRecordsIsTakenAndItsExtraBytesIgnored) {
    Bytes longer = Devices({"abcdRX631", "efghRX231"});
    // The spare bytes go in before the closing byte, and the count grows with them from 21 to 24,
    // so the length of the reply still agrees with its count.
    longer.insert(longer.end() - 1, {0x5A, 0x5A, 0x5A});
    longer[2] += 3;
    auto records = ParseRXDeviceInquiry(longer);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[1][0], 9);
    EXPECT_EQ((*records)[1][9], '1');
}

TEST(RXDeviceInquiry, Refusals) {
    // A well-formed reply is count + 5 bytes long: four of head, the data and the closing byte.
    // Here the count is 9 and the length 14, so cut has 13 bytes and extra has 15.
    Bytes cut = Devices({"abcdRX1"});
    cut.pop_back();  // no closing byte
    Bytes extra = Devices({"abcdRX1"});
    extra.push_back(0);
    struct Case {
        const char* name;
        Bytes reply;
    } cases[] = {
        {"six records", Devices({"a", "b", "c", "d", "e", "f"})},
        {"record of 64 bytes", Devices({std::string(64, 'x')})},
        // A record of 7 bytes needs a count of 9; this reply counts 8 and ends there.
        {"count too small for the records",
         Bytes{0x55, 0x02, 0x08, 0x00, 1, 7, 'a', 'b', 'c', 'd', 'R', 'X', '1'}},
        {"fewer bytes than the count says", Devices({"abcdRX1"}, 10)},
        {"no closing byte", cut},
        {"a byte after the closing byte", extra},
        {"head only", Bytes{0x55, 0x02, 0x01, 0x00}},
        {"record length past the reply", Bytes{0x55, 0x02, 0x03, 0x00, 0x01, 0x20, 0x00}},
    };
    for (const Case& c : cases) EXPECT_FALSE(ParseRXDeviceInquiry(c.reply)) << c.name;
}

TEST(RXUserAreas, TwoAreasGiveTheCodeFlashRange) {
    // The higher area comes first, so the range cannot be the first start and the last end: the
    // lowest start is in the second pair and the highest end in the first.
    auto areas = ParseRXUserAreas(
        Reply(0x0A, Pairs(2, {{0xFFFC0000, 0xFFFFFFFF}, {0xFFF80000, 0xFFFBFFFF}})));
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->size(), 2u);
    EXPECT_EQ((*areas)[1].Type, area_type::kCode);
    uint32_t start = 0, end = 0;
    RXCodeFlashRange(*areas, start, end);
    EXPECT_EQ(start, 0xFFF80000u);
    EXPECT_EQ(end, 0xFFFFFFFFu);
}

// What a target may lawfully send: no user area, an area given with its start above its
// end, and a count larger than the areas need.
TEST(RXUserAreas, NoAreaAReversedAreaAndALongerCountAreTaken) {
    auto none = ParseRXUserAreas(Reply(0x0A, Pairs(0, {})));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // Start values that differ from the expected ones, so the checks prove that both outputs are
    // written even when there is no area.
    uint32_t start = 0, end = 1;
    RXCodeFlashRange(*none, start, end);
    EXPECT_EQ(start, 0xFFFFFFFFu);
    EXPECT_EQ(end, 0u);

    Bytes longer = Pairs(2, {{0xFFFC0000, 0xFFFFFFFF}, {0xFFFFFFF0, 0xFFFC0000}});
    longer.insert(longer.end(), {0x5A, 0x5A});
    auto areas = ParseRXUserAreas(Reply(0x0A, longer));
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->size(), 2u);
    EXPECT_EQ((*areas)[1].Start, 0xFFFFFFF0u);
    EXPECT_EQ((*areas)[1].End, 0xFFFC0000u);
    // The lowest start and the highest end are sought separately. The reversed area has a start
    // above 0xFFFC0000 and an end below 0xFFFFFFFF, so it changes neither.
    RXCodeFlashRange(*areas, start, end);
    EXPECT_EQ(start, 0xFFFC0000u);
    EXPECT_EQ(end, 0xFFFFFFFFu);
}

TEST(RXUserAreas, Refusals) {
    std::vector<std::pair<uint32_t, uint32_t>> nine(9, {0xFFFF0000, 0xFFFFFFFF});
    std::vector<std::pair<uint32_t, uint32_t>> eight(8, {0xFFFF0000, 0xFFFFFFFF});
    // Eight equal areas are accepted, which shows that the nine below are refused for their number
    // and not for being duplicates.
    EXPECT_TRUE(ParseRXUserAreas(Reply(0x0A, Pairs(8, eight))));
    struct Case {
        const char* name;
        Bytes reply;
    } cases[] = {
        {"nine areas", Reply(0x0A, Pairs(9, nine))},
        {"K says two, one listed", Reply(0x0A, Pairs(2, {{0, 1}}))},
        {"count one byte short", Reply(0x0A, Pairs(1, {{0, 1}}), 8)},
        {"no data at all", Reply(0x0A, {})},
    };
    for (const Case& c : cases) EXPECT_FALSE(ParseRXUserAreas(c.reply)) << c.name;
}

// Bytes 5-12 are read whatever byte 4 says, from any count that holds them.
TEST(RXDataArea, BytesFiveToTwelveWhateverByteFourSays) {
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"one area", Pairs(1, {{0x00100000, 0x00107FFF}})},
        {"byte 4 = 0", Pairs(0, {{0x00100000, 0x00107FFF}})},
        {"byte 4 = 3, one pair", Pairs(3, {{0x00100000, 0x00107FFF}})},
        {"two pairs, the first taken", Pairs(2, {{0x00100000, 0x00107FFF}, {0x1, 0x2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = c.data;
        auto area = ParseRXDataArea(Reply(0x41, data));
        ASSERT_TRUE(area);
        EXPECT_EQ(area->Type, area_type::kRXData);
        EXPECT_EQ(area->Start, 0x00100000u);
        EXPECT_EQ(area->End, 0x00107FFFu);
        data.insert(data.end(), {0x5A, 0x5A, 0x5A, 0x5A});
        EXPECT_TRUE(ParseRXDataArea(Reply(0x41, data))) << "with spare bytes";
    }
    // The start is above the end, and the area is still handed on as received, neither swapped nor
    // refused.
    auto reversed = ParseRXDataArea(Reply(0x41, Pairs(1, {{0x00108000, 0x00107FFF}})));
    ASSERT_TRUE(reversed);
    EXPECT_EQ(reversed->Start, 0x00108000u);
    // A count that does not reach byte 12 is too short for the area.
    EXPECT_FALSE(ParseRXDataArea(Reply(0x41, Pairs(1, {{0x00100000, 0x00107FFF}}), 8)));
    // Here count and length agree on 8 data bytes, so only the absent byte 12 can cause the
    // refusal.
    EXPECT_FALSE(ParseRXDataArea(Reply(0x41, Bytes{1, 0, 0x10, 0, 0, 0, 0x10, 0x7F})));
}

TEST(RXBlocks, UniformCodeBlocksFromTheTopDownThenDataBlocksUpward) {
    // Code block i starts at code end + 1 - S * (i + 1), so block 1 is at 0xFFFF8000. Data block j
    // starts at data start + D * j, so block 2 is at 0x00101000. Each end is start + size - 1.
    auto t = ParseRXBlocks(Reply(0x0B, Uniform(0x4000, 2, 0x800, 3)), 0xFFFFFFFF, 0x00100000);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->form, 0xDD);
    EXPECT_EQ(t->start,
              (std::vector<uint32_t>{0xFFFFC000, 0xFFFF8000, 0x00100000, 0x00100800, 0x00101000}));
    EXPECT_EQ(t->end,
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFBFFF, 0x001007FF, 0x00100FFF, 0x001017FF}));
    // Without a data area E is not used, whatever it says.
    auto noData = ParseRXBlocks(Reply(0x0B, Uniform(0x4000, 2, 0, 5000)), 0xFFFFFFFF, 0);
    ASSERT_TRUE(noData);
    EXPECT_EQ(noData->start.size(), 2u);
}

// The count decides the form when byte 4 is 0xDD: up to 1 + 8 x 221 (exclusive) it is the
// uniform form, and the bytes after byte 28 are ignored; from there on 221 listed blocks.
TEST(RXBlocks, TheCountTellsTheFormsApart) {
    Bytes spare = Uniform(0x4000, 2, 0x800, 1);
    spare.insert(spare.end(), {0x5A, 0x5A, 0x5A, 0x5A});
    Bytes longest = Uniform(0x4000, 2, 0x800, 1);
    // 1768 bytes, one less than 221 listed blocks would need, so this is the longest reply still
    // read as uniform.
    longest.resize(1 + 8 * 221 - 1, 0x5A);
    for (const Bytes& data : {spare, longest}) {
        SCOPED_TRACE(data.size());
        auto t = ParseRXBlocks(Reply(0x0B, data), 0xFFFFFFFF, 0x00100000);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->form, 0xDD);
        EXPECT_EQ(t->start, (std::vector<uint32_t>{0xFFFFC000, 0xFFFF8000, 0x00100000}));
    }

    // 221 blocks: byte 4 is 0xDD, the uniform mark, but the count is 1 + 8 x 221.
    std::vector<std::pair<uint32_t, uint32_t>> listed;
    for (uint32_t j = 0; j < 221; ++j) listed.push_back({0x1000 * j, 0x1000 * j + 0xFFF});
    // Counts of 1769 and 1772: the listed form begins exactly at the first and also allows spare
    // bytes.
    for (int spareBytes : {0, 3}) {
        Bytes data = Pairs(221, listed);
        data.insert(data.end(), static_cast<std::size_t>(spareBytes), 0x5A);
        auto many = ParseRXBlocks(Reply(0x0B, data), 0xFFFFFFFF, 0);
        ASSERT_TRUE(many);
        EXPECT_EQ(many->form, 0);
        ASSERT_EQ(many->start.size(), 221u);
        EXPECT_EQ(many->start[220], 0xDC000u);
    }
    // And three listed blocks have the uniform reply's count (25) but not its mark.
    std::vector<std::pair<uint32_t, uint32_t>> three(3, {0x2000, 0x2FFF});
    auto small = ParseRXBlocks(Reply(0x0B, Pairs(3, three)), 0xFFFFFFFF, 0);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->form, 0);
}

TEST(RXBlocks, ListedBlocksAsGivenInTheirOrder) {
    // The order is neither sorted nor checked, and the third block keeps its start above its end.
    Bytes data = Pairs(3, {{0xFFFFF000, 0xFFFFFFFF}, {0x1000, 0x1FFF}, {0x2000, 0x1FFF}});
    data.push_back(0x5A);  // a spare byte
    auto t = ParseRXBlocks(Reply(0x0B, data), 0xFFFFFFFF, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->form, 0);
    EXPECT_EQ(t->start, (std::vector<uint32_t>{0xFFFFF000, 0x1000, 0x2000}));
    EXPECT_EQ(t->end, (std::vector<uint32_t>{0xFFFFFFFF, 0x1FFF, 0x1FFF}));
}

// Uniform numbers that run below address 0 or past 0xFFFFFFFF give the 32-bit addresses
// they give; nothing is read or written outside the table.
TEST(RXBlocks, UniformBlocksKeepTheirThirtyTwoBitAddresses) {
    // Block 0 starts at 0x7FFFFFFF + 1 - 0x80000000 = 0. Block 1 lies another 0x80000000 lower,
    // which wraps to 0x80000000.
    auto low = ParseRXBlocks(Reply(0x0B, Uniform(0x80000000, 2, 0, 0)), 0x7FFFFFFF, 0);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->start, (std::vector<uint32_t>{0x00000000, 0x80000000}));
    EXPECT_EQ(low->end, (std::vector<uint32_t>{0x7FFFFFFF, 0xFFFFFFFF}));
    auto high =
        ParseRXBlocks(Reply(0x0B, Uniform(0x800, 0, 0x80000000, 2)), 0xFFFFFFFF, 0x80000000);
    // The second data block starts at 0x80000000 + 0x80000000, which wraps to 0. With C = 0 there
    // are no code blocks before it.
    ASSERT_TRUE(high);
    EXPECT_EQ(high->start, (std::vector<uint32_t>{0x80000000, 0x00000000}));
    EXPECT_EQ(high->end, (std::vector<uint32_t>{0xFFFFFFFF, 0x7FFFFFFF}));
}

TEST(RXBlocks, Refusals) {
    const uint32_t top = 0xFFFFFFFF;
    const uint32_t data = 0x00100000;
    // A dataStart of 0 stands for no data area. The limit of 2000 blocks covers code and data
    // together.
    struct Case {
        const char* name;
        Bytes reply;
        uint32_t codeEnd;
        uint32_t dataStart;
    } cases[] = {
        {"C + E = 2001", Reply(0x0B, Uniform(0x800, 2000, 0x400, 1)), top, data},
        {"C = 2001 without data", Reply(0x0B, Uniform(0x800, 2001, 0, 0)), top, 0},
        {"C = 0xFFFFFFFF", Reply(0x0B, Uniform(0x800, 0xFFFFFFFF, 0, 0)), top, 0},
        {"S = 0", Reply(0x0B, Uniform(0, 2, 0x400, 1)), top, data},
        {"D = 0 with data blocks", Reply(0x0B, Uniform(0x800, 2, 0, 1)), top, data},
        {"uniform mark with a count of 24", Reply(0x0B, Uniform(0x800, 1, 0x400, 1), 24), top,
         data},
        {"listed count too small for B", Reply(0x0B, Pairs(2, {{0, 1}})), top, 0},
        {"reply longer than its count", Reply(0x0B, Pairs(1, {{0, 1}, {2, 3}}), 9), top, 0},
        {"no data at all", Reply(0x0B, {}), top, 0},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParseRXBlocks(c.reply, c.codeEnd, c.dataStart)) << c.name;
    // The largest table that fits: 2000 blocks, the lowest from address 0.
    auto full = ParseRXBlocks(Reply(0x0B, Uniform(0x800, 1999, 0x400, 1)), 1999 * 0x800 - 1, data);
    // The code end is chosen so that 1999 blocks of 0x800 reach down exactly to address 0. Element
    // 1998 is the lowest code block and element 1999 the single data block.
    ASSERT_TRUE(full);
    EXPECT_EQ(full->start.size(), 2000u);
    EXPECT_EQ(full->start[1998], 0u);
}

SessionSettings Named(const std::string& record, uint16_t clock, uint32_t rate) {
    SessionSettings s;
    // The text starts after the length byte, so character k of the record is byte k + 1 of
    // DeviceName. The '2' in abcdRX231 is character 6 and therefore byte 7.
    s.DeviceName[0] = static_cast<uint8_t>(record.size());
    std::copy(record.begin(), record.end(), s.DeviceName.begin() + 1);
    s.ExternalClock = clock;
    s.BitRate = rate;
    return s;
}

TEST(RXBitRateFrame, TheThirdCharacterOfTheSeriesNameChoosesTheTail) {
    using A = std::array<uint8_t, 8>;
    // Byte 7 of DeviceName, the third character of the series name, is '2'.
    EXPECT_EQ(RXBitRateBytes(Named("abcdRX231", 12, 115200)),
              (A{0x04, 0x80, 0x0C, 0x80, 0x02, 0x01, 0x01, 0xC9}));
    // Bytes 0 and 1 are the rate divided by 100: 5000 is 0x1388. With a '2' in byte 7, bytes 2 and
    // 3 stay 0x0C80 for a clock of 20 as for 12.
    EXPECT_EQ(RXBitRateBytes(Named("abcdRX231", 20, 500000)),
              (A{0x13, 0x88, 0x0C, 0x80, 0x02, 0x01, 0x01, 0xC9}));
    // Without the '2', bytes 2 and 3 follow the clock times 100: 12 gives 1200, which is 0x04B0.
    EXPECT_EQ(RXBitRateBytes(Named("abcdRX631", 12, 115200)),
              (A{0x04, 0x80, 0x04, 0xB0, 0x02, 0x04, 0x04, 0xC9}));
    // A '2' elsewhere in the name does not count.
    EXPECT_EQ(RXBitRateBytes(Named("abcd2X621", 8, 250000)),
              (A{0x09, 0xC4, 0x03, 0x20, 0x02, 0x04, 0x04, 0xC9}));
}

TEST(RXTypeLine, TheRecordUpToItsLengthOrFirstZero) {
    EXPECT_EQ(RXTypeLine(Named("abcdRX631", 0, 0)), "MCU Type:RX\tabcdRX631");
    // The literal is split because \0631 would be read as the octal escape \063 and a 1. The
    // length 10 is given because a string built from the pointer alone would end at the zero.
    SessionSettings zero = Named(std::string("abcdRX\0"
                                             "631",
                                             10),
                                 0, 0);
    EXPECT_EQ(RXTypeLine(zero), "MCU Type:RX\tabcdRX");
    SessionSettings shorter = Named("abcdRX631", 0, 0);
    // The length byte wins over the text behind it: five more characters are there and are not
    // shown.
    shorter.DeviceName[0] = 4;
    EXPECT_EQ(RXTypeLine(shorter), "MCU Type:RX\tabcd");
    EXPECT_EQ(RXTypeLine(SessionSettings{}), "MCU Type:RX\t");
}

}  // namespace
}  // namespace pellox
