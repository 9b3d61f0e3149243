// The flash map that RX65x-RX72x and RA targets describe as areas: blocks, ranges and the
// refusals of areas the tables cannot hold or the listing cannot walk.
#include "session/area_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellox {
namespace {

using Areas = std::vector<FlashArea>;

const FlashArea kRXCode{0x00, 0xFFF00000, 0xFFFFFFFF, 0x8000};
const FlashArea kRXData{0x20, 0x00100000, 0x00107FFF, 0x40};
const FlashArea kRXExtra{0x30, 0x00120040, 0x0012007F, 0x40};
const FlashArea kRACode1{0x00, 0x00000000, 0x0000FFFF, 0x2000};
const FlashArea kRACode2{0x00, 0x00010000, 0x0007FFFF, 0x8000};
const FlashArea kRAData{0x01, 0x08000000, 0x08001FFF, 64};
const FlashArea kRAExtra{0x02, 0x0100A130, 0x0100A16F, 0x40};

struct Block {
    uint32_t start, end;
    bool operator==(const Block&) const = default;
};
std::vector<Block> Blocks(const FlashMap& map) {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < map.BlockCount; ++i)
        blocks.push_back({map.BlockStart[i], map.BlockEnd[i]});
    return blocks;
}

TEST(AreaMap, RX65xCodeAreaFromTheTopDownDataAreaSetsTheRangeOnly) {
    FlashMap map;
    ASSERT_EQ(DeriveFlashMap(AreaListing::RX65x, Areas{kRXCode, kRXData, kRXExtra}, map),
              AreaRefusal::None);
    auto blocks = Blocks(map);
    ASSERT_EQ(blocks.size(), 32u);
    EXPECT_EQ(blocks.front(), (Block{0xFFFF8000, 0xFFFFFFFF}));
    EXPECT_EQ(blocks[1], (Block{0xFFFF0000, 0xFFFF7FFF}));
    EXPECT_EQ(blocks.back(), (Block{0xFFF00000, 0xFFF07FFF}));
    EXPECT_EQ(map.CodeFlashStart, 0xFFF00000u);
    EXPECT_EQ(map.CodeFlashEnd, 0xFFFFFFFFu);
    EXPECT_EQ(map.DataFlashStart, 0x00100000u);
    EXPECT_EQ(map.DataFlashEnd, 0x00107FFFu);
}

TEST(AreaMap, RACodeAreasUpwardAndSmallDataBlocksInUnitsOf1024) {
    FlashMap map;
    ASSERT_EQ(DeriveFlashMap(AreaListing::RA, Areas{kRACode1, kRACode2, kRAData, kRAExtra}, map),
              AreaRefusal::None);
    auto blocks = Blocks(map);
    ASSERT_EQ(blocks.size(), 8u + 14u + 8u);
    EXPECT_EQ(blocks[0], (Block{0x0, 0x1FFF}));
    EXPECT_EQ(blocks[7], (Block{0xE000, 0xFFFF}));
    EXPECT_EQ(blocks[8], (Block{0x10000, 0x17FFF}));
    EXPECT_EQ(blocks[21], (Block{0x78000, 0x7FFFF}));
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(blocks[22 + k], (Block{0x08000000u + 0x400u * static_cast<uint32_t>(k),
                                         0x080003FFu + 0x400u * static_cast<uint32_t>(k)}));
    }
    EXPECT_EQ(map.CodeFlashStart, 0u);
    EXPECT_EQ(map.CodeFlashEnd, 0x7FFFFu);
    EXPECT_EQ(map.DataFlashStart, 0x08000000u);
    EXPECT_EQ(map.DataFlashEnd, 0x08001FFFu);
}

TEST(AreaMap, EdgesOfTheListings) {
    struct Case {
        const char* name;
        AreaListing listing;
        Areas areas;
        std::vector<Block> blocks;
        uint32_t codeStart, codeEnd;
    } cases[] = {
        // An RX65x-RX72x code area at address 0 ends at 0 instead of wrapping around.
        {"rx at 0",
         AreaListing::RX65x,
         {{0, 0x0, 0x7FFF, 0x4000}},
         {{0x4000, 0x7FFF}, {0x0, 0x3FFF}},
         0x0,
         0x7FFF},
        // An RA area at the top of the address space ends there.
        {"ra at top",
         AreaListing::RA,
         {{0, 0xFFFFC000, 0xFFFFFFFF, 0x2000}},
         {{0xFFFFC000, 0xFFFFDFFF}, {0xFFFFE000, 0xFFFFFFFF}},
         0xFFFFC000,
         0xFFFFFFFF},
        // RA data blocks of 1024 bytes or more are listed as they are; under 1024 (even 0)
        // in units of 1024.
        {"ra data 2 KB",
         AreaListing::RA,
         {{1, 0x40100000, 0x40101FFF, 0x800}},
         {{0x40100000, 0x401007FF},
          {0x40100800, 0x40100FFF},
          {0x40101000, 0x401017FF},
          {0x40101800, 0x40101FFF}},
         0xFFFFFFFF,
         0},
        {"ra data size 0",
         AreaListing::RA,
         {{1, 0x40100000, 0x401007FF, 0}},
         {{0x40100000, 0x401003FF}, {0x40100400, 0x401007FF}},
         0xFFFFFFFF,
         0},
        // Code areas widen the range in any order; types of the other family are skipped.
        {"two rx areas",
         AreaListing::RX65x,
         {{0, 0xFFFF0000, 0xFFFFFFFF, 0x8000},
          {1, 0x0, 0x3FF, 0},
          {0, 0xFFE00000, 0xFFE07FFF, 0x8000}},
         {{0xFFFF8000, 0xFFFFFFFF}, {0xFFFF0000, 0xFFFF7FFF}, {0xFFE00000, 0xFFE07FFF}},
         0xFFE00000,
         0xFFFFFFFF},
        {"ra skips 0x20", AreaListing::RA, {{0x20, 0x100, 0xFF, 0}}, {}, 0xFFFFFFFF, 0},
        {"no areas", AreaListing::RA, {}, {}, 0xFFFFFFFF, 0},
        // An area given with its start above its end lists no block, and widens the code
        // range with both its numbers as they stand.
        {"rx code start above end",
         AreaListing::RX65x,
         {{0, 0xFFFFFFFF, 0xFFF00000, 0x8000}},
         {},
         0xFFFFFFFF,
         0xFFF00000},
        {"ra code start above end beside a plain one",
         AreaListing::RA,
         {{0, 0x0, 0x3FFF, 0x2000}, {0, 0x7FFFF, 0x4000, 0x8000}},
         {{0x0, 0x1FFF}, {0x2000, 0x3FFF}},
         0x0,
         0x4000},
        {"ra code start equal to end",
         AreaListing::RA,
         {{0, 0x100, 0x100, 0x100}},
         {},
         0x100,
         0x100},
        // Not a whole number of blocks: the downward listing ends with a block that reaches
        // below the area, the upward one with a block that reaches past it.
        {"rx part of a block",
         AreaListing::RX65x,
         {{0, 0xFFF00000, 0xFFFFFFFF, 0x6000}},
         [] {
             std::vector<Block> b;
             for (uint64_t e = 0xFFFFFFFF; e >= 0xFFF00000; e -= 0x6000)
                 b.push_back({static_cast<uint32_t>(e + 1 - 0x6000), static_cast<uint32_t>(e)});
             return b;
         }(),
         0xFFF00000,
         0xFFFFFFFF},
        {"rx smaller than its block, above it",
         AreaListing::RX65x,
         {{0, 0x8000, 0x9FFF, 0x4000}},
         {{0x6000, 0x9FFF}},
         0x8000,
         0x9FFF},
        {"ra part of a block",
         AreaListing::RA,
         {{0, 0x0, 0x2FFF, 0x2000}},
         {{0x0, 0x1FFF}, {0x2000, 0x3FFF}},
         0x0,
         0x2FFF},
        {"ra data part of 1024",
         AreaListing::RA,
         {{1, 0x08000000, 0x080005FF, 64}},
         {{0x08000000, 0x080003FF}, {0x08000400, 0x080007FF}},
         0xFFFFFFFF,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlashMap map;
        ASSERT_EQ(DeriveFlashMap(c.listing, c.areas, map), AreaRefusal::None);
        EXPECT_EQ(Blocks(map), c.blocks);
        EXPECT_EQ(map.CodeFlashStart, c.codeStart);
        EXPECT_EQ(map.CodeFlashEnd, c.codeEnd);
    }
}

// Areas straight from the target: every case that the tables cannot hold or the listing
// cannot walk is refused, and the map keeps what it held.
TEST(AreaMap, RefusalsLeaveTheMapAsItWas) {
    const Areas nine(9, kRACode1);
    const Areas eight(8, FlashArea{0, 0x0, 0x3E7FF, 0x400});  // 8 x 250 = 2000 blocks
    Areas over = eight;
    over.back().End = 0x3EBFF;  // 251 blocks: 2001 in all
    struct Case {
        const char* name;
        AreaListing listing;
        Areas areas;
        AreaRefusal refusal;
    } cases[] = {
        {"nine areas", AreaListing::RA, nine, AreaRefusal::TooManyAreas},
        {"rx code block size 0",
         AreaListing::RX65x,
         {{0, 0xFFF00000, 0xFFFFFFFF, 0}},
         AreaRefusal::ZeroBlockSize},
        {"ra code block size 0",
         AreaListing::RA,
         {kRACode1, {0, 0x10000, 0x1FFFF, 0}},
         AreaRefusal::ZeroBlockSize},
        // The last block would reach below address 0 or past 0xFFFFFFFF: the listing
        // would wrap around the address space.
        {"rx area at 0 smaller than its block",
         AreaListing::RX65x,
         {{0, 0x0, 0x3FFF, 0x8000}},
         AreaRefusal::BeyondAddressSpace},
        {"rx area near 0 not whole blocks",
         AreaListing::RX65x,
         {kRXCode, {0, 0x1000, 0x5FFF, 0x4000}},
         AreaRefusal::BeyondAddressSpace},
        {"ra area at the top not whole blocks",
         AreaListing::RA,
         {{0, 0xFFFFD000, 0xFFFFFFFF, 0x2000}},
         AreaRefusal::BeyondAddressSpace},
        {"ra data at the top not whole units",
         AreaListing::RA,
         {{1, 0xFFFFFE00, 0xFFFFFFFF, 64}},
         AreaRefusal::BeyondAddressSpace},
        {"2001 blocks", AreaListing::RA, over, AreaRefusal::TooManyBlocks},
        {"4 G blocks", AreaListing::RX65x, {{0, 0x0, 0xFFFFFFFF, 1}}, AreaRefusal::TooManyBlocks},
        {"ra 4 G blocks", AreaListing::RA, {{0, 0x0, 0xFFFFFFFF, 1}}, AreaRefusal::TooManyBlocks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlashMap map;
        map.BlockCount = 3;
        map.CodeFlashEnd = 0xABCD;
        map.BlockStart[0] = 0x5555;
        EXPECT_EQ(DeriveFlashMap(c.listing, c.areas, map), c.refusal);
        EXPECT_EQ(map.BlockCount, 3);
        EXPECT_EQ(map.CodeFlashEnd, 0xABCDu);
        EXPECT_EQ(map.BlockStart[0], 0x5555u);
    }
    // Exactly the table, and the kinds Connect skips are not checked: Write uses them.
    FlashMap map;
    ASSERT_EQ(DeriveFlashMap(AreaListing::RA, eight, map), AreaRefusal::None);
    EXPECT_EQ(map.BlockCount, 2000);
    EXPECT_EQ(map.BlockEnd[1999], 0x3E7FFu);
    EXPECT_EQ(DeriveFlashMap(AreaListing::RX65x, Areas{{0x30, 0x200, 0x100, 0}}, map),
              AreaRefusal::None);
    EXPECT_EQ(DeriveFlashMap(AreaListing::RA, Areas{{2, 0x200, 0x100, 0}}, map), AreaRefusal::None);
}

TEST(AreaMap, AReplyGivesTypeAddressesAndBlockSizeBigEndian) {
    const std::vector<uint8_t> reply{0x55, 0x81, 0x11, 0x00, 0x20, 0x00, 0x10, 0x00,
                                     0x00, 0x00, 0x10, 0x7F, 0xFF, 0x00, 0x00, 0x00,
                                     0x40, 0x00, 0x00, 0x00, 0x80, 0x00};
    const FlashArea a = ParseAreaReply(reply);
    EXPECT_EQ(a.Type, 0x20);
    EXPECT_EQ(a.Start, 0x00100000u);
    EXPECT_EQ(a.End, 0x00107FFFu);
    EXPECT_EQ(a.BlockSize, 0x40u);
    const FlashArea none = ParseAreaReply(std::span(reply).first(21));
    EXPECT_EQ(none.End, 0u);
    EXPECT_EQ(none.BlockSize, 0u);
}

TEST(AreaMap, StoringKeepsEveryAreaForWriteAndClearsTheRest) {
    SessionSettings s;
    s.Areas.fill(FlashArea{9, 9, 9, 9});
    s.AreaCount = 8;
    const Areas areas{kRXCode, kRXData, kRXExtra};
    FlashMap map;
    ASSERT_EQ(DeriveFlashMap(AreaListing::RX65x, areas, map), AreaRefusal::None);
    StoreFlashMap(areas, map, s);
    EXPECT_EQ(s.AreaCount, 3);
    EXPECT_EQ(s.Areas[2].Type, 0x30);
    EXPECT_EQ(s.Areas[2].Start, 0x00120040u);
    EXPECT_EQ(s.Areas[3].Type, 0);
    EXPECT_EQ(s.Areas[7].End, 0u);
    EXPECT_EQ(s.BlockCount, 32);
    EXPECT_EQ(s.BlockStart[31], 0xFFF00000u);
    EXPECT_EQ(s.DataFlashEnd, 0x00107FFFu);
}

}  // namespace
}  // namespace pellox
