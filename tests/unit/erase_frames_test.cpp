/*
 * Checks the erase frames of several target groups byte by byte against frames written out in
 * full. Target supplies settings with a regular table of eight blocks, each test changes what its
 * case needs, and Frame runs BuildEraseFrame and returns only the bytes it reports, so a refused
 * block shows as an empty frame. The later tests cover the limit of one-byte block numbers and
 * which family modules have hooks for preparation and end markers. No connection or running job is
 * needed.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/target_groups.h"
#include "link/frames.h"
#include "operations/erase.h"
#include "session/family_module.h"
#include "session/session_settings.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

SessionSettings Target(uint8_t family, uint8_t group) {
    SessionSettings s;
    s.TargetFamily = family;
    s.TargetGroup = group;
    s.BlockUnit = 1;
    s.BlockCount = 8;
    for (uint32_t i = 0; i < 8; ++i) {
        // Blocks lie 0x400 apart, so block 1 covers 0x00FF8400 to 0x00FF87FF. The expected frames
        // rely on these numbers.
        s.BlockStart[i] = 0x00FF8000 + i * 0x400;
        s.BlockEnd[i] = s.BlockStart[i] + 0x3FF;
    }
    return s;
}

// The frame as sent, built into a buffer whose old contents are all 0xEE.
Bytes Frame(const SessionSettings& s, uint16_t block, bool endMarker) {
    std::array<uint8_t, kLongestFrame> buffer;
    buffer.fill(0xEE);
    int n = BuildEraseFrame(s, block, endMarker, buffer.data());
    // A result of 0 makes an empty vector, which the tests read as no frame built.
    return Bytes(buffer.begin(), buffer.begin() + n);
}

TEST(EraseFrames, EveryGroupsFrame) {
    SessionSettings rx1xxUniform = Target(family::kRX, group::kRX1xx);
    // This setting decides how an RX1xx block is named: by its start address in the uniform form,
    // by its one-byte number otherwise.
    rx1xxUniform.RXBlockInfoForm = kRXBlockInfoUniform;
    SessionSettings rx61x = Target(family::kRX, group::kRX61x);
    // Differs from the 1 set by Target, so the 0x02 that ends both RX61x frames cannot come from
    // the default.
    rx61x.BlockUnit = 2;
    SessionSettings rl78 = Target(family::kRL78, group::kRL78);
    rl78.BlockStart[3] = 0xC00;
    SessionSettings g10 = Target(family::kRL78, group::kRL78G10);
    g10.BlockStart[0] = 0x000;
    g10.BlockStart[1] = 0x400;

    struct Case {
        const char* what;
        SessionSettings settings;
        uint16_t block;
        bool endMarker;
        Bytes frame;
    };
    // Addresses go out low byte first: 0x00FF8400 appears as 00 84 FF 00. The RA frame adds the
    // block's end, 0x00FF87FF, as FF 87 FF 00.
    const Case cases[] = {
        // Byte 8 of the RX65x-RX72x frame is a defined 0x00, not the buffer's old byte.
        {"RX65x",
         Target(family::kRX, group::kRX65x),
         2,
         false,
         {0xAA, 0x78, 0x04, 0x00, 0x00, 0x88, 0xFF, 0x00, 0x00}},
        {"RX61x", rx61x, 3, false, {0xAA, 0x12, 0x01, 0x00, 0x03, 0x02}},
        {"RX61x marker", rx61x, 0, true, {0xAA, 0x12, 0x01, 0x00, 0xFF, 0x02}},
        {"RX1xx uniform", rx1xxUniform, 1, false, {0xAA, 0x12, 0x04, 0x00, 0x00, 0x84, 0xFF, 0x00}},
        {"RX1xx uniform marker",
         rx1xxUniform,
         0,
         true,
         {0xAA, 0x12, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"RX1xx listed",
         Target(family::kRX, group::kRX1xx),
         7,
         false,
         {0xAA, 0x12, 0x01, 0x00, 0x07}},
        {"RX1xx listed marker",
         Target(family::kRX, group::kRX1xx),
         0,
         true,
         {0xAA, 0x12, 0x01, 0x00, 0xFF}},
        {"RA",
         Target(family::kRA, group::kRA6),
         1,
         false,
         {0xAA, 0x95, 0x08, 0x00, 0x00, 0x84, 0xFF, 0x00, 0xFF, 0x87, 0xFF, 0x00}},
        {"RL78", rl78, 3, false, {0xAA, 0x61, 0x03, 0x00, 0x00, 0x0C, 0x00, 0x01}},
        {"RL78G10 block 0", g10, 0, false, {0xAA, 0x61, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {"RL78G10 block 1", g10, 1, false, {0xAA, 0x61, 0x03, 0x00, 0x00, 0x04, 0x00, 0x01}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Frame(c.settings, c.block, c.endMarker), c.frame) << c.what;
}

TEST(EraseFrames, NoFrameForAnUnknownGroupOrABlockOutsideTheTable) {
    EXPECT_TRUE(Frame(Target(family::kRL78, group::kNone), 0, false).empty());
    // kMaxBlocks is the first index past the table, so an index check that let it through would
    // read beyond the last block.
    EXPECT_TRUE(Frame(Target(family::kRL78, group::kRL78), kMaxBlocks, false).empty());
    EXPECT_TRUE(Frame(Target(family::kRA, group::kRA2), 0xFFFF, false).empty());
    // The end marker names no block, so any index will do.
    EXPECT_EQ(Frame(Target(family::kRX, group::kRX1xx), 0xFFFF, true).size(), 5u);
}

// One-byte block numbers end at 254: 0xFF is the end marker, and 256 would wrap to 0.
TEST(EraseFrames, BlockNumbersFrom255OnAreNeverSentInOneByte) {
    SessionSettings rx61x = Target(family::kRX, group::kRX61x);
    SessionSettings listed = Target(family::kRX, group::kRX1xx);
    SessionSettings uniform = Target(family::kRX, group::kRX1xx);
    uniform.RXBlockInfoForm = kRXBlockInfoUniform;
    for (SessionSettings* s : {&rx61x, &listed, &uniform}) {
        // 600 blocks put 255, 256 and 511 inside the target's table, so a refusal below can only
        // come from the width of the block number.
        s->BlockCount = 600;
        // Blocks run down from the top, block 0 at 0xFFFFF800. The + 1 comes last because
        // 0x100000000 does not fit in 32 bits.
        for (uint32_t i = 0; i < 600; ++i) s->BlockStart[i] = 0xFFFFFFFF - 0x800 * (i + 1) + 1;
    }
    // Numbers 0 to 254 make 255 blocks.
    EXPECT_EQ(NameableBlockCount(rx61x), 255u);
    EXPECT_EQ(NameableBlockCount(listed), 255u);
    // The result is what the frame can name, not what the target has: it is kMaxBlocks although
    // BlockCount is 600.
    EXPECT_EQ(NameableBlockCount(uniform), kMaxBlocks);
    // at() throws on an empty frame, so a wrongly refused block fails the test instead of reading
    // outside the vector.
    EXPECT_EQ(Frame(rx61x, 254, false).at(4), 0xFE);
    EXPECT_EQ(Frame(listed, 254, false).at(4), 0xFE);
    for (uint16_t block : {255, 256, 511}) {
        EXPECT_TRUE(Frame(rx61x, block, false).empty()) << block;
        EXPECT_TRUE(Frame(listed, block, false).empty()) << block;
        // The uniform form sends a four-byte address, so the block number never has to fit in one
        // byte.
        EXPECT_EQ(Frame(uniform, block, false).size(), 8u) << block;
    }
    EXPECT_EQ(NameableBlockCount(Target(family::kRL78, group::kRL78)), kMaxBlocks);
}

// The family modules say what an Erase and a Write send besides their blocks and pages: only
// the RX family of RX1xx-RX2xx and RX61x-RX64x prepares and closes the list.
TEST(EraseFrames, OnlyRX1xxAndRX61xPrepareAndHaveAnEndMarker) {
    for (const GroupInfo& g : TargetGroups()) {
        const bool rx = g.code == group::kRX1xx || g.code == group::kRX61x;
        const FamilyModule& m = *g.module;
        // Comparing with rx checks both directions: a hook absent where it is needed fails, and so
        // does one present in another group.
        EXPECT_EQ(m.eraseEndMarker != nullptr, rx) << g.label;
        EXPECT_EQ(m.writeEndMarker != nullptr, rx) << g.label;
        EXPECT_EQ(m.prepareErase != nullptr, rx) << g.label;
        EXPECT_EQ(m.prepareWrite != nullptr, rx) << g.label;
    }
}

}  // namespace
}  // namespace pellox
