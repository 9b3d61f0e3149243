/*
 * Runs CheckRecords over good and broken S-record and Intel HEX texts and compares what it
 * reports. Problems() joins the returned list into one string, so a case checks line numbers,
 * wording, order and the number of problems at once. An empty string means that the text passed.
 */
#include "image/record_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/test_files.h"

namespace pellox {
namespace {

std::string Problems(const std::string& text) {
    std::string out;
    for (const RecordProblem& p : CheckRecords(text)) {
        out += std::to_string(p.line) + ": " + p.problem + "\n";
    }
    return out;
}

TEST(RecordCheck, TheFixturesOfObjcopyAndSrecCatPass) {
    for (const char* name : {"objcopy_s1.mot", "objcopy_s2.mot", "objcopy_s3.mot", "objcopy.hex",
                             "srec_cat.hex", "srec_cat_crlf.mot", "params.mot"}) {
        const std::string text =
            testing::ReadFileText(std::string(PELLOX_TEST_DATA_DIR "/image/") + name);
        // An empty text has no line to fault, so the comparison below could pass without a single
        // record having been read.
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ(Problems(text), "") << name;
    }
}

// One broken line among good ones: the line number and what was expected.
TEST(RecordCheck, EachFaultWithItsLine) {
    const std::string good = "S00600004844521B\nS1130000000102030405060708090A0B0C0D0E0F74\n";
    const struct {
        const char* name;
        std::string text;
        // The whole result, so a fault must not bring a second one with it. A count of 0x14 for
        // 0x13 also makes the checksum 0x63 instead of the written 0x64, yet only the length is
        // reported.
        std::string expected;
    } cases[] = {
        {"S-record checksum", good + "S1130010000102030405060708090A0B0C0D0E0F65\n",
         "3: checksum 0x65, expected 0x64\n"},
        {"Intel HEX checksum", ":0400000001020304F3\n:00000001FF\n",
         "1: checksum 0xF3, expected 0xF2\n"},
        {"a non-hex character", good + "S11300100001020304050607G8090A0B0C0D0E0F64\n",
         "3: column 25: 'G' is no hexadecimal digit\n"},
        {"count longer than the line", good + "S1140010000102030405060708090A0B0C0D0E0F64\n",
         "3: length: the count says 20 bytes follow, the line holds 19\n"},
        {"Intel HEX count", ":0500000001020304F2\n",
         "1: length: the count says 5 data bytes, the line holds 4\n"},
        {"odd digits", good + "S10500100\n", "3: an odd number of hexadecimal digits (7)\n"},
        {"unknown S type", good + "S4050010000000\n", "3: unknown record type S4\n"},
        {"unknown Intel HEX type", ":00000006FA\n", "1: unknown record type 0x06 (00 to 05)\n"},
        {"overlap", good + "S1070008AABBCCDDE2\n",
         "3: data at 0x00000008 overlaps data of line 2\n"},
        {"overlap through an extended address",
         ":020000040001F9\n:0400000001020304F2\n:020000021000EC\n:0400000005060708E2\n",
         "4: data at 0x00010000 overlaps data of line 2\n"},
        {"data after the end", good + "S9030000FC\nS1050020AABB75\n",
         "4: data after the end record of line 3\n"},
        {"not a record", good + "hello\n",
         "3: not a record: an S-record line begins with S0 to S9, an Intel HEX line with "
         "':'\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Problems(c.text), c.expected) << c.name;
    }
}

TEST(RecordCheck, ParameterLinesEmptyLinesAndCrLfPassAndTheListIsBounded) {
    EXPECT_EQ(Problems("PL=12345678\r\nSN ADDR=0000F000\r\n\r\n:PL12345678\nS9030000FC\r\n"), "");
    std::string many;
    for (int i = 0; i < 50; ++i) many += "x\n";
    // The closing entry comes on top of the limit: 50 bad lines with a limit of 10 give 10
    // problems and one note, 11 in all.
    auto problems = CheckRecords(many, 10);
    ASSERT_EQ(problems.size(), 11u);
    EXPECT_EQ(problems.back().problem, "more problems follow; the list ends here");
}

}  // namespace
}  // namespace pellox
