/*
 * Fills the block table of a SessionSettings by hand and follows it through two stages:
 * BuildBlockRows turns each table entry into a row of texts, and BlockSelection lets rows be
 * checked and hands back their table indexes. The row tests fix how names, zero padding and sizes
 * follow from the table and the flash range. The selection tests share a fixture that records
 * messages, because Accept reports a refusal through both its result and a message. Blocks is read
 * after Accept: it holds the choice on success and is empty after a refusal.
 */
#include "operations/block_selection.h"

#include <gtest/gtest.h>

#include <utility>

#include "session/session_settings.h"
#include "support/recording_messages.h"

namespace pellox {
namespace {

// Appends blocks of `size` bytes from `start` to the settings' block table.
void AddBlocks(SessionSettings& s, uint32_t start, uint32_t size, int count) {
    // Writing at BlockCount and raising it each time lets a second call go on where the first
    // stopped. The counts passed in must together fit the table.
    for (int i = 0; i < count; ++i) {
        s.BlockStart[s.BlockCount] = start + static_cast<uint32_t>(i) * size;
        // Ends are inclusive, hence the minus one: from 0xF1000 with size 0x400, i = 3 gives
        // 0xF1C00 to 0xF1FFF.
        s.BlockEnd[s.BlockCount] = start + static_cast<uint32_t>(i + 1) * size - 1;
        ++s.BlockCount;
    }
}

// Code blocks go in before data blocks, so data block j sits at index codeBlocks + j. The end of
// the code flash is given separately and not worked out from the blocks, so a test can set it with
// no blocks at all.
SessionSettings RL78(uint32_t codeFlashEnd, uint32_t blockSize, int codeBlocks, int dataBlocks) {
    SessionSettings s;
    s.TargetFamily = family::kRL78;
    s.TargetGroup = group::kRL78;
    s.CodeFlashEnd = codeFlashEnd;
    AddBlocks(s, 0, blockSize, codeBlocks);
    AddBlocks(s, 0xF1000, 0x400, dataBlocks);
    return s;
}

TEST(BlockRows, RL78CodeBlocksThenDataBlocksWithTheirNumbering) {
    // 64 blocks of 0x800 bytes make 0x20000 bytes, which matches the code flash end of 0x1FFFF.
    SessionSettings s = RL78(0x1FFFF, 0x800, 64, 4);
    auto rows = BuildBlockRows(s);
    ASSERT_EQ(rows.size(), 68u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(rows[i].name, "EB" + std::to_string(i));
    // Data rows start again at 0 in their names although their table index goes on: index 64 is
    // DB0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[64 + i].name, "DB" + std::to_string(i));
    // The code flash end 0x1FFFF has five digits, so lower code addresses are padded to five:
    // 0x800 gets two zeros, 0x10000 none.
    EXPECT_EQ(rows[0].address, "0x00000");
    EXPECT_EQ(rows[1].address, "0x00800");
    EXPECT_EQ(rows[2].address, "0x01000");
    EXPECT_EQ(rows[32].address, "0x10000");
    EXPECT_EQ(rows[64].address, "0xF1000");
    EXPECT_EQ(rows[67].address, "0xF1C00");
    // The range in the digits of the first address; the last code block ends at the end
    // of the code flash.
    EXPECT_EQ(rows[0].range, "0x00000 - 0x007FF");
    EXPECT_EQ(rows[1].range, "0x00800 - 0x00FFF");
    EXPECT_EQ(rows[63].range, "0x1F800 - 0x1FFFF");
    EXPECT_EQ(rows[67].range, "0xF1C00 - 0xF1FFF");
    EXPECT_EQ(rows[0].size, "2 KB");
    EXPECT_EQ(rows[64].size, "1 KB");
    for (const auto& row : rows) EXPECT_FALSE(row.checked);
}

TEST(BlockRows, ExamplesOfTheAddressTexts) {
    SessionSettings rl78 = RL78(0x3FFFF, 0x400, 256, 1);
    auto rows = BuildBlockRows(rl78);
    EXPECT_EQ(rows[0].name, "EB0");
    EXPECT_EQ(rows[0].address, "0x00000");
    EXPECT_EQ(rows[3].name, "EB3");
    EXPECT_EQ(rows[3].address, "0x00C00");
    EXPECT_EQ(rows[256].name, "DB0");
    EXPECT_EQ(rows[256].address, "0xF1000");

    // RX: code blocks are those at or above the code flash start; data rows get "0x00".
    SessionSettings rx;
    // An address counts as code here from 0xFFF80000 upward, so the third block at 0x00100000
    // becomes DB0. Its two leading zeros come from the fixed data prefix, not from padding by the
    // code flash end.
    rx.TargetFamily = family::kRX;
    rx.TargetGroup = group::kRX61x;
    rx.CodeFlashStart = 0xFFF80000;
    rx.BlockCount = 3;
    rx.BlockStart[0] = 0xFFFF8000;
    rx.BlockEnd[0] = 0xFFFFFFFF;  // the top of the address space
    rx.BlockStart[1] = 0xFFFF0000;
    rx.BlockEnd[1] = 0xFFFF7FFF;
    rx.BlockStart[2] = 0x00100000;
    rx.BlockEnd[2] = 0x00101FFF;
    rows = BuildBlockRows(rx);
    EXPECT_EQ(rows[0].name, "EB0");
    EXPECT_EQ(rows[0].address, "0xFFFF8000");
    EXPECT_EQ(rows[0].range, "0xFFFF8000 - 0xFFFFFFFF");
    // 0xFFFFFFFF - 0xFFFF8000 + 1 is 0x8000, or 32 KB. Taking the difference before adding one
    // keeps the block at the top of the address space from overflowing.
    EXPECT_EQ(rows[0].size, "32 KB");
    EXPECT_EQ(rows[1].address, "0xFFFF0000");
    EXPECT_EQ(rows[2].name, "DB0");
    EXPECT_EQ(rows[2].address, "0x00100000");
    EXPECT_EQ(rows[2].range, "0x00100000 - 0x00101FFF");
    EXPECT_EQ(rows[2].size, "8 KB");
}

TEST(BlockRows, SizesInTheLargestWholeUnit) {
    // A unit is used when it divides the size exactly. 1536 is one and a half KB and stays in
    // bytes; 0x100400 is 1025 KB but no whole number of MB. The sizes are 64 bits wide because
    // 0x100000000 does not fit in 32.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"},        {1, "1 byte"},           {256, "256 bytes"}, {1023, "1023 bytes"},
        {1024, "1 KB"},        {1536, "1536 bytes"},    {0x10000, "64 KB"}, {0x100000, "1 MB"},
        {0x100400, "1025 KB"}, {0x100000000, "4096 MB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(BlockSizeText(bytes), text) << bytes;

    // A whole address space is one block of 4096 MB; a table whose last address lies
    // before the first gives no size.
    SessionSettings ra;
    ra.TargetFamily = family::kRA;
    ra.TargetGroup = group::kRA4;
    ra.CodeFlashEnd = 0xFFFFFFFF;
    ra.BlockCount = 2;
    ra.BlockEnd[0] = 0xFFFFFFFF;
    // This block ends one below its start. The size text stays empty, while the range still shows
    // both addresses as they stand.
    ra.BlockStart[1] = 0x2000;
    ra.BlockEnd[1] = 0x1FFF;
    const auto rows = BuildBlockRows(ra);
    EXPECT_EQ(rows[0].size, "4096 MB");
    EXPECT_EQ(rows[0].range, "0x00000 - 0xFFFFFFFF");
    EXPECT_EQ(rows[1].size, "");
    EXPECT_EQ(rows[1].range, "0x02000 - 0x01FFF");
}

TEST(BlockRows, ZeroPrefixOfCodeRows) {
    struct Case {
        uint32_t end, address;
        const char* prefix;
    };
    // The padding grows when the end is above 0x1000 and again above 0x10000; an end equal to
    // either limit still belongs to the smaller step. The address then shortens the prefix at
    // 0x100, 0x1000 and 0x10000, so 0x0 and 0xFF share one prefix. Even an end of 0x3FF pads
    // address 0 to three digits.
    const Case cases[] = {
        {0x10001, 0x0, "0000"}, {0x10001, 0xFF, "0000"}, {0x10001, 0x100, "00"},
        {0x10001, 0xFFF, "00"}, {0x10001, 0x1000, "0"},  {0x10001, 0xFFFF, "0"},
        {0x10001, 0x10000, ""}, {0x10000, 0x0, "000"},   {0x10000, 0xFF, "000"},
        {0x10000, 0x100, "0"},  {0x1001, 0xFFF, "0"},    {0x1001, 0x1000, ""},
        {0x1000, 0x0, "00"},    {0x1000, 0xFF, "00"},    {0x1000, 0x100, ""},
        {0x3FF, 0x0, "00"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(CodeRowZeroPrefix(c.end, c.address), c.prefix)
            << std::hex << "end 0x" << c.end << " address 0x" << c.address;
    }
}

TEST(BlockRows, DataRowsCountFromTheLastCodeRowMetBefore) {
    // RA areas in area order may put data blocks before code blocks, or code after data.
    SessionSettings ra;
    // Code rows are named by table index, so index 2 is EB2. A data row counts from the code row
    // before it: index 3 gives 3 - 2 - 1 = 0, a second DB0. With no code row before them, data
    // rows count from 0.
    ra.TargetFamily = family::kRA;
    ra.TargetGroup = group::kRA4;
    ra.CodeFlashEnd = 0x3FFFF;
    ra.BlockCount = 5;
    const uint32_t starts[] = {0x40100000, 0x40100400, 0x8000, 0x40100800, 0x10000};
    for (int i = 0; i < 5; ++i) ra.BlockStart[i] = starts[i];
    auto rows = BuildBlockRows(ra);
    const char* names[] = {"DB0", "DB1", "EB2", "DB0", "EB4"};
    const char* addresses[] = {"0x40100000", "0x40100400", "0x08000", "0x40100800", "0x10000"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i].name, names[i]) << i;
        EXPECT_EQ(rows[i].address, addresses[i]) << i;
    }
}

TEST(BlockRows, AnOversizedBlockCountIsCutAtTheTable) {
    SessionSettings s = RL78(0xFFFFF, 0x400, 0, 0);
    // The count 65535 is far more than the table holds. The rows must stop at kMaxBlocks, or
    // building them would read past the arrays.
    s.BlockCount = 0xFFFF;
    EXPECT_EQ(BuildBlockRows(s).size(), kMaxBlocks);
}

class BlockSelectionTest : public ::testing::Test {
protected:
    // Indexes 0 to 63 are code blocks and 64 to 67 data blocks. The fixture is built anew for each
    // test, so no message carries over.
    SessionSettings settings = RL78(0x1FFFF, 0x800, 64, 4);
    testing::RecordingMessages messages;
};

TEST_F(BlockSelectionTest, OkTakesTheCheckedRowsInListOrder) {
    BlockSelection dialog(settings);
    // Row 5 is checked before row 2 to show that the result follows the list and not the order of
    // the clicks.
    dialog.SetChecked(5, true);
    dialog.SetChecked(2, true);
    dialog.SetChecked(9999, true);  // no such row: ignored
    EXPECT_TRUE(dialog.Accept(messages));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(dialog.Blocks(), (std::vector<uint16_t>{2, 5}));

    BlockSelection again(settings);
    again.SetAll(true);
    EXPECT_TRUE(again.Accept(messages));
    ASSERT_EQ(again.Blocks().size(), 68u);
    // The values are table indexes, not the numbers in the names: DB3 is returned as 67.
    EXPECT_EQ(again.Blocks()[67], 67);
}

TEST_F(BlockSelectionTest, SelectAllClearedClearsRowsCheckedByHand) {
    BlockSelection dialog(settings);
    dialog.SetChecked(1, true);
    dialog.SetChecked(60, true);
    dialog.SetAll(true);
    for (std::size_t i = 0; i < dialog.Rows().size(); ++i) EXPECT_TRUE(dialog.IsChecked(i));
    dialog.SetAll(false);
    for (std::size_t i = 0; i < dialog.Rows().size(); ++i) EXPECT_FALSE(dialog.IsChecked(i));
}

TEST_F(BlockSelectionTest, OkWithNothingCheckedWarnsAndChoosesNothing) {
    BlockSelection dialog(settings);
    dialog.SetChecked(7, true);
    // A first successful Accept leaves a choice behind, so the refusal below has to clear it and
    // not merely add nothing.
    ASSERT_TRUE(dialog.Accept(messages));
    dialog.SetChecked(7, false);
    EXPECT_FALSE(dialog.Accept(messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "You haven't selected erase block.");
    EXPECT_EQ(messages.shown[0].caption, "WARNING");
    EXPECT_EQ(messages.shown[0].icon, Icon::Warning);
    EXPECT_TRUE(dialog.Blocks().empty());
}

// The one rule of which blocks can be erased, as the block dialog and pellox erase ask it.
TEST_F(BlockSelectionTest, RowsTheOneByteEraseFramesCannotNameAreRefused) {
    SessionSettings rx;
    rx.TargetFamily = family::kRX;
    rx.TargetGroup = group::kRX61x;
    rx.CodeFlashStart = 0xFFF00000;
    // All 300 blocks lie at or above the code flash start, so the rows are EB0 to EB299 and index
    // and name agree.
    AddBlocks(rx, 0xFFF00000, 0x800, 300);
    BlockSelection dialog(rx);
    // 254 is the highest index the frames can name, so this Accept must pass without a message.
    dialog.SetChecked(254, true);
    EXPECT_TRUE(dialog.Accept(messages));
    EXPECT_EQ(dialog.Blocks(), std::vector<uint16_t>{254});

    // Row 254 is still checked, but one row that cannot be named refuses the whole selection. The
    // message names EB255 although 256 was checked first.
    dialog.SetChecked(256, true);
    dialog.SetChecked(255, true);
    EXPECT_FALSE(dialog.Accept(messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    const char* refused =
        "Block EB255 cannot be erased: the erase frames of this target name blocks EB0 "
        "to EB254 only.";
    EXPECT_EQ(messages.shown[0].text, refused);
    EXPECT_EQ(messages.shown[0].caption, "INFO");
    EXPECT_TRUE(dialog.Blocks().empty());
    // The same rule without a dialog: the first block that cannot be named, in any order.
    const std::optional<Message> refusal = EraseBlocksRefusal(rx, {256, 3, 255});
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, refused);
    EXPECT_FALSE(EraseBlocksRefusal(rx, {0, 254}));

    // With uniform blocks the frames carry addresses: every row can be erased.
    rx.TargetGroup = group::kRX1xx;
    // The group and this form together select the uniform case. The same 300 rows, those from 255
    // up included, are then accepted.
    rx.RXBlockInfoForm = kRXBlockInfoUniform;
    BlockSelection uniform(rx);
    uniform.SetAll(true);
    EXPECT_TRUE(uniform.Accept(messages));
    EXPECT_EQ(uniform.Blocks().size(), 300u);
}

}  // namespace
}  // namespace pellox
