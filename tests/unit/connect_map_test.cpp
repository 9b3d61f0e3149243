// The flash map and description that Connect derives from RL78 and RL78G10 signatures.
#include <gtest/gtest.h>

#include <array>

#include "session/connect.h"
#include "session/connect_info.h"
#include "session/connect_rl78.h"
#include "session/session_settings.h"

namespace pellox {
namespace {

// A 27-byte RL78 signature reply: 55 06 count, device code, name, code end, data end, ...
std::array<uint8_t, 27> RL78Reply(std::array<uint8_t, 3> device, uint32_t codeEnd, uint32_t dataEnd,
                                  const char* name = "R7TEST0001") {
    // Starting from zeros leaves byte 3 and the bytes after the data end at 0, and pads a name
    // shorter than ten characters.
    std::array<uint8_t, 27> r{};
    r[0] = 0x55;
    r[1] = 0x06;
    // The count leaves out the first four bytes: 27 - 4 = 23.
    r[2] = 23;
    std::copy(device.begin(), device.end(), r.begin() + 4);
    for (int i = 0; i < 10 && name[i]; ++i) r[7 + i] = static_cast<uint8_t>(name[i]);
    for (int i = 0; i < 3; ++i) {
        // Both ends are three bytes, lowest first: 0x1FFFF is stored as FF FF 01. Higher bits of
        // the arguments are dropped.
        r[17 + i] = static_cast<uint8_t>(codeEnd >> (8 * i));
        r[20 + i] = static_cast<uint8_t>(dataEnd >> (8 * i));
    }
    return r;
}

TEST(ConnectMap, RL78SignatureGivesBlockUnitCodeAndDataBlocks) {
    // Of the device codes tried here, the one ending in 0x0A gives 2 KB code blocks. The
    // neighbouring 0x0B is among the cases to show that the last byte is matched exactly.
    const std::array<uint8_t, 3> twoKb{0x10, 0x00, 0x0A}, other{0x10, 0x00, 0x06};
    struct Case {
        std::array<uint8_t, 3> device;
        uint32_t codeEnd, dataEnd;
        uint8_t unit;
        uint16_t codeBlocks, dataBlocks;
    } cases[] = {
        {twoKb, 0x1FFFF, 0, 2, 64, 0},
        {other, 0x1FFFF, 0, 1, 128, 0},
        {{0x10, 0x00, 0x0B}, 0x1FFFF, 0, 1, 128, 0},
        {twoKb, 0x3FFFF, 0xF1FFF, 2, 128, 4},
        {other, 0xFFF, 0xF17FF, 1, 4, 2},
        {other, 0x3FF, 0xF1000, 1, 1, 0},  // data blocks only below DataFlashEnd
        {other, 0x1FF, 0, 1, 0, 0},        // less than one block
        {other, 0xF3FFF, 0xF1401, 1, 976, 2},
    };
    // Code blocks are rounded down and data blocks up. A code end of 0x1FF is half a block and
    // gives none, while a data end of 0xF1401 gives two, because the second block starts at
    // 0xF1400, just below it.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.codeEnd << " " << c.dataEnd);
        SessionSettings s;
        auto reply = RL78Reply(c.device, c.codeEnd, c.dataEnd);
        ASSERT_TRUE(ApplyRL78Signature(reply, s));
        EXPECT_EQ(s.BlockUnit, c.unit);
        EXPECT_EQ(s.CodeFlashStart, 0u);
        EXPECT_EQ(s.CodeFlashEnd, c.codeEnd);
        EXPECT_EQ(s.DataFlashEnd, c.dataEnd);
        ASSERT_EQ(s.BlockCount, c.codeBlocks + c.dataBlocks);
        // The unit is in KB, so 2 gives 2048 bytes and 0x1FFFF then holds 0x20000 / 0x800 = 64
        // blocks.
        const uint32_t size = c.unit * 1024u;
        for (uint16_t i = 0; i < c.codeBlocks; ++i) {
            ASSERT_EQ(s.BlockStart[i], i * size) << i;
            ASSERT_EQ(s.BlockEnd[i], (i + 1) * size - 1) << i;
        }
        for (uint16_t j = 0; j < c.dataBlocks; ++j) {
            // Data blocks follow directly after the code blocks and stay 1 KB each, even when the
            // code unit is 2.
            EXPECT_EQ(s.BlockStart[c.codeBlocks + j], 0xF1000u + 0x400u * j);
            EXPECT_EQ(s.BlockEnd[c.codeBlocks + j], 0xF13FFu + 0x400u * j);
        }
        if (c.dataEnd != 0) {
            EXPECT_EQ(s.DataFlashStart, 0xF1000u);
        }
    }
}

// What an earlier target left in the fields an RL78 target does not describe goes back to
// the values of a fresh start.
TEST(ConnectMap, RL78DataFlashOfF1FFFGivesFourBlocksAndNoneAFreshStart) {
    // One settings object goes through both signatures, so values left by an earlier target would
    // show up.
    SessionSettings s;
    s.DataFlashStart = 0x1234;  // from an earlier target
    s.AreaCount = 2;
    s.Areas[1] = {1, 0x00100000, 0x00107FFF, 0};
    s.RXBlockInfoForm = 0xDD;
    ASSERT_TRUE(ApplyRL78Signature(RL78Reply({1, 2, 3}, 0xFFFF, 0), s));
    EXPECT_EQ(s.DataFlashStart, 0u);
    EXPECT_EQ(s.AreaCount, 0);
    EXPECT_EQ(s.Areas[1].End, 0u);
    EXPECT_EQ(s.RXBlockInfoForm, 0);
    // The second signature starts the table again instead of appending: 0x10000 / 0x400 = 64 code
    // blocks plus 4 data blocks, not 64 more on top of the first result.
    ASSERT_TRUE(ApplyRL78Signature(RL78Reply({1, 2, 3}, 0xFFFF, 0xF1FFF), s));
    ASSERT_EQ(s.BlockCount, 64 + 4);
    EXPECT_EQ((std::array<uint32_t, 4>{s.BlockStart[64], s.BlockStart[65], s.BlockStart[66],
                                       s.BlockStart[67]}),
              (std::array<uint32_t, 4>{0xF1000, 0xF1400, 0xF1800, 0xF1C00}));
}

// A 24-bit code flash end can ask for up to 16384 blocks; the table holds 2000.
TEST(ConnectMap, RL78SignatureBeyondTheBlockTableIsRefusedWithoutStoringAnything) {
    struct Case {
        uint32_t codeEnd, dataEnd;
        uint32_t blocks;  // what the reply describes
    } cases[] = {
        {0x1F3FFF, 0, 2000},                                   // exactly the table
        {0x1F43FF, 0, 2001},       {0x1F2FFF, 0xF1FFF, 2000},  // 1996 code + 4 data
        {0x1F33FF, 0xF1FFF, 2001},                             // 1997 + 4
        {0xFFFFFF, 0, 16384},      {0x3FF, 0xFFFFFF, 15421},   // 1 + 15420 data blocks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.codeEnd << " " << c.dataEnd);
        // The counts are taken apart from storing, so a total above the table size can be seen
        // before anything is written. For a data end of 0xFFFFFF, 0xF0EFFF bytes from 0xF1000
        // round up to 15420 blocks.
        EXPECT_EQ(RL78CodeBlockCount(c.codeEnd, 1) + RL78DataBlockCount(c.dataEnd), c.blocks);
        SessionSettings s;
        // These marks stand for an earlier target's map. The last slot of the table is marked too,
        // so that a partly written table would be noticed.
        s.BlockCount = 7;
        s.CodeFlashEnd = 0xABCD;
        s.BlockStart[1999] = 0x5555;
        bool stored = ApplyRL78Signature(RL78Reply({1, 2, 3}, c.codeEnd, c.dataEnd), s);
        EXPECT_EQ(stored, c.blocks <= 2000);
        if (stored) {
            EXPECT_EQ(s.BlockCount, c.blocks);
            // Both accepted cases fill the table to its last slot. With 2000 code blocks that slot
            // ends the code flash; with 1996 + 4 it holds the last data block, ending at 0xF1FFF.
            EXPECT_EQ(s.BlockEnd[1999], c.codeEnd == 0x1F3FFF ? 0x1F3FFFu : 0xF1FFFu);
        } else {
            // A refusal must come before the first write, or the settings would mix two targets.
            EXPECT_EQ(s.BlockCount, 7);
            EXPECT_EQ(s.CodeFlashEnd, 0xABCDu);
            EXPECT_EQ(s.BlockStart[1999], 0x5555u);
        }
    }
    EXPECT_EQ(RL78CodeBlockCount(0x1F3FFF, 1), 2000u);
    EXPECT_EQ(RL78CodeBlockCount(0xFFFFFF, 1), 16384u);
    EXPECT_EQ(RL78DataBlockCount(0xF1FFF), 4u);
    // The data end itself is not counted: 0xF1000 gives no block, and one address more gives the
    // first.
    EXPECT_EQ(RL78DataBlockCount(0xF1000), 0u);
    EXPECT_EQ(RL78DataBlockCount(0xF1001), 1u);
}

TEST(ConnectMap, RL78G10SignatureGivesOneKbBlocksFromItsSixteenBitEnd) {
    struct Case {
        uint16_t codeEnd;
        uint16_t blocks;
    } cases[] = {{0x3FF, 1}, {0x1FF, 0}, {0xFFF, 4}, {0xFFFF, 64}};
    for (const auto& c : cases) {
        SessionSettings s;
        // This signature carries no data flash end and no name, so both values set here must be
        // cleared, or an earlier target's would remain.
        s.DataFlashEnd = 0xF1FFF;
        s.DeviceName[0] = 10;
        // The code end sits in bytes 4 and 5, low byte first. The last three bytes hold a filler
        // that must not reach any checked field.
        std::array<uint8_t, 9> reply{0x55,
                                     0x06,
                                     5,
                                     0,
                                     static_cast<uint8_t>(c.codeEnd),
                                     static_cast<uint8_t>(c.codeEnd >> 8),
                                     0xEE,
                                     0xEE,
                                     0xEE};
        // No result is checked here: a 16-bit end gives at most 0x10000 / 0x400 = 64 blocks, which
        // fit the table.
        ApplyRL78G10Signature(reply, s);
        EXPECT_EQ(s.CodeFlashEnd, c.codeEnd);
        EXPECT_EQ(s.DataFlashEnd, 0u);
        EXPECT_EQ(s.BlockUnit, 1);
        EXPECT_EQ(s.DeviceName[0], 0);
        ASSERT_EQ(s.BlockCount, c.blocks);
        // With no blocks the index below would be -1.
        if (c.blocks) {
            EXPECT_EQ(s.BlockEnd[c.blocks - 1], c.blocks * 1024u - 1);
        }
    }
}

TEST(ConnectInfo, StartAddressZeroPrefixes) {
    // The zeros follow the code flash end. For RL78AndRA the start gets a fourth digit when the
    // end is above 0x1000 and a fifth above 0x10000, the limits themselves not included. The None
    // rule adds no zeros, however large the end.
    struct Case {
        StartPrefix rule;
        uint32_t codeEnd;
        const char* startLine;
    } cases[] = {
        {StartPrefix::RL78AndRA, 0xFFF, "Code Flash Start Address:\t0x000\n"},
        {StartPrefix::RL78AndRA, 0x1000, "Code Flash Start Address:\t0x000\n"},
        {StartPrefix::RL78AndRA, 0x1001, "Code Flash Start Address:\t0x0000\n"},
        {StartPrefix::RL78AndRA, 0xFFFF, "Code Flash Start Address:\t0x0000\n"},
        {StartPrefix::RL78AndRA, 0x10000, "Code Flash Start Address:\t0x0000\n"},
        {StartPrefix::RL78AndRA, 0x3FFFF, "Code Flash Start Address:\t0x00000\n"},
        {StartPrefix::RL78G10, 0x3FF, "Code Flash Start Address:\t0x000\n"},
        {StartPrefix::RL78G10, 0x1000, "Code Flash Start Address:\t0x000\n"},
        {StartPrefix::RL78G10, 0x1FFF, "Code Flash Start Address:\t0x0000\n"},
        {StartPrefix::RL78G10, 0xFFFF, "Code Flash Start Address:\t0x0000\n"},
        {StartPrefix::None, 0xFFFFFFFF, "Code Flash Start Address:\t0x0\n"},
    };
    for (const auto& c : cases) {
        SessionSettings s;
        s.CodeFlashStart = 0;
        s.CodeFlashEnd = c.codeEnd;
        std::string info = BuildMCUInfo("T", s, c.rule);
        // The type line "T" and its newline take two characters, so the start address line begins
        // at index 2. The length, newline position minus 1, keeps that newline in the line.
        std::string line = info.substr(2, info.find('\n', 2) - 1);
        EXPECT_EQ(line, c.startLine) << std::hex << c.codeEnd;
    }
}

TEST(ConnectInfo, DescriptionLinesWithAndWithoutDataFlash) {
    SessionSettings s;
    // The name has nine characters, so the tenth byte of its field stays zero and ends the text.
    ASSERT_TRUE(
        ApplyRL78Signature(RL78Reply({0x10, 0x00, 0x0A}, 0x1FFFF, 0xF1FFF, "R5F10ABCD"), s));
    EXPECT_EQ(RL78TypeLine(s), "MCU Type: RL78_R5F10ABCD")
        << "the name ends at its first zero byte";
    EXPECT_EQ(BuildMCUInfo(RL78TypeLine(s), s, StartPrefix::RL78AndRA),
              "MCU Type: RL78_R5F10ABCD\n"
              "Code Flash Start Address:\t0x00000\n"
              "Code Flash End Address:\t0x1FFFF\n"
              "Data Flash Start Address:\t0xF1000\n"
              "Data Flash End Address:\t0xF1FFF\n");
    // Clearing the end alone is enough to describe the target as having no data flash;
    // DataFlashStart still holds 0xF1000 from the signature.
    s.DataFlashEnd = 0;
    s.CodeFlashEnd = 0xFFF;
    EXPECT_EQ(BuildMCUInfo(kRL78G10TypeLine, s, StartPrefix::RL78G10),
              "MCU Type: RL78G10/80X\n"
              "Code Flash Start Address:\t0x000\n"
              "Code Flash End Address:\t0xFFF\n"
              "Data FLash: None \n");
    // Zero still gives one digit, and letters are upper case with no prefix or padding.
    EXPECT_EQ(HexDigits(0), "0");
    EXPECT_EQ(HexDigits(0xABCDEF01), "ABCDEF01");
}

TEST(ConnectMap, StepTotalsByGroup) {
    // Families 0 and 2 have one total for all their groups listed here. In family 1 the group
    // matters: 0x22 takes 11 steps, the other two 14.
    struct Case {
        uint8_t family, group;
        uint32_t total;
    } cases[] = {{0, 0x10, 4},  {0, 0x11, 4}, {1, 0x20, 14}, {1, 0x21, 14},
                 {1, 0x22, 11}, {2, 0x30, 6}, {2, 0x31, 6},  {2, 0x32, 6}};
    for (const auto& c : cases) {
        SessionSettings s;
        s.TargetFamily = c.family;
        s.TargetGroup = c.group;
        // The cast makes a failure print the group as a number; a uint8_t would be written as a
        // character.
        EXPECT_EQ(ConnectStepTotal(s), c.total) << int(c.group);
    }
}

}  // namespace
}  // namespace pellox
