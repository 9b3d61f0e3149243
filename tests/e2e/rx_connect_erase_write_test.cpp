// An RX1xx-RX2xx or RX61x-RX64x target from Connect to written flash: the program's own
// Connect reads the flash map, Erase names two of its blocks, Write programs an S-record
// file, and the simulated flash holds what the file holds.
#include "erase_write_fixture.h"
#include "support/srecord_text.h"

namespace pellox::testing {
namespace {

class RXConnectEraseWrite : public OperationFixture,
                            public ::testing::WithParamInterface<sim::TargetKind> {
protected:
    Bytes Flash(uint32_t address, std::size_t length) {
        auto bytes = target->ReadFlash(address, length);
        return bytes ? *bytes : Bytes{};
    }
};

TEST_P(RXConnectEraseWrite, ConnectEraseTwoBlocksWriteAFile) {
    ASSERT_TRUE(ConnectByProgram(sim::TargetConfig::Default(GetParam()))) << messages.Last();
    const SessionSettings& s = box->settings;
    const bool uniform = GetParam() == sim::TargetKind::RX1xx;
    EXPECT_EQ(s.RXBlockInfoForm, uniform ? 0xDD : 0x00);
    EXPECT_EQ(s.ProgramStateEntered, 1);
    const auto& table = target->Blocks();
    ASSERT_EQ(s.BlockCount, table.size());

    // Erase blocks 2 and 5 (filled first); their neighbours keep their bytes.
    for (std::size_t i : {1, 2, 5}) {
        ASSERT_TRUE(target->Preload(table[i].start, Bytes(table[i].end - table[i].start + 1, 0)));
    }
    blocks.rows = {2, 5};
    Presenter().Erase();
    ASSERT_TRUE(monitor->Running()) << messages.Last();
    ASSERT_TRUE(RunTimed());
    EXPECT_EQ(messages.Last(), "Erase successfully completed.");
    std::vector<Bytes> expected;
    if (uniform) {
        for (uint32_t a : {table[2].start, table[5].start, 0xFFFFFFFFu})
            expected.push_back({0xAA, 0x12, 0x04, 0x00, static_cast<uint8_t>(a),
                                static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16),
                                static_cast<uint8_t>(a >> 24)});
    } else {
        // RX61x-RX64x: the block number and the block unit 1 that Connect stored.
        for (uint8_t n : {0x02, 0x05, 0xFF}) expected.push_back({0xAA, 0x12, 0x01, 0x00, n, 0x01});
    }
    // The program and erase state was entered by Connect: no 0x0D before 0x11.
    EXPECT_EQ(Frames({0x0D, 0x11, 0x12}).front(), (Bytes{0xAA, 0x11}));
    EXPECT_EQ(Frames({0x12}), expected);
    for (std::size_t i : {2, 5}) {
        EXPECT_EQ(Flash(table[i].start, table[i].end - table[i].start + 1),
                  Bytes(table[i].end - table[i].start + 1, 0xFF))
            << i;
    }
    EXPECT_EQ(Flash(table[1].start, 16), Bytes(16, 0x00));

    // Write a file over the erased code block and into the data flash.
    simulator->ClearLog();
    const Bytes code = Pattern(0x300, 3);
    const Bytes data = Pattern(0x100, 9);
    files.path =
        WriteTempFile("rx.mot", SRecords(table[2].start, code) + SRecords(s.DataFlashStart, data));
    Presenter().Write();
    ASSERT_TRUE(monitor->Running()) << messages.Last();
    ASSERT_TRUE(RunTimed());
    EXPECT_EQ(messages.Last(), "Write successfully completed.");
    EXPECT_EQ(Flash(table[2].start, code.size()), code);
    EXPECT_EQ(Flash(s.DataFlashStart, data.size()), data);
    EXPECT_TRUE(Frames({0x0D}).empty());
    EXPECT_EQ(target->GetState().refused, 0u);
}

INSTANTIATE_TEST_SUITE_P(Groups, RXConnectEraseWrite,
                         ::testing::Values(sim::TargetKind::RX61x, sim::TargetKind::RX1xx),
                         [](const auto& info) { return sim::TargetKindName(info.param); });

}  // namespace
}  // namespace pellox::testing
