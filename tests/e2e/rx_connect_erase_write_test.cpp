// An RX1xx-RX2xx or RX61x-RX64x target from Connect to written flash, on one connection: the
// program's own Connect reads the flash map and enters the program and erase state, Erase
// names two of its blocks, Write programs an S-record file, and the simulated flash holds
// what the file holds. 0xAA 0x0D goes out once on the connection: from Connect, or, when
// the state is taken as not entered after Connect, from the first Erase and not again from
// the Write after it.
#include "erase_write_fixture.h"
#include "support/srecord_text.h"

namespace pellox::testing {
namespace {

struct RXCase {
    sim::TargetKind kind;
    bool stateCleared;  // ProgramStateEntered cleared after Connect
};

class RXConnectEraseWrite : public OperationFixture, public ::testing::WithParamInterface<RXCase> {
protected:
    Bytes Flash(uint32_t address, std::size_t length) {
        auto bytes = target->ReadFlash(address, length);
        return bytes ? *bytes : Bytes{};
    }
    static std::size_t Count(const std::vector<Bytes>& frames, uint8_t code) {
        return static_cast<std::size_t>(std::count_if(
            frames.begin(), frames.end(), [code](const Bytes& f) { return f[1] == code; }));
    }
};

TEST_P(RXConnectEraseWrite, ConnectEraseTwoBlocksWriteAFile) {
    ASSERT_TRUE(Connect(sim::TargetConfig::Default(GetParam().kind))) << messages.Last();
    SessionSettings& s = box->settings;
    const bool uniform = GetParam().kind == sim::TargetKind::RX1xx;
    EXPECT_EQ(s.RXBlockInfoForm, uniform ? 0xDD : 0x00);
    EXPECT_TRUE(s.ProgramStateEntered);
    EXPECT_EQ(Count(connectFrames, 0x0D), 1u);
    if (GetParam().stateCleared) s.ProgramStateEntered = false;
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
    // The program and erase state (0x0D) is asked for only when it was not entered, and then
    // before the erase start (0x11).
    const auto preparation = Frames({0x0D, 0x11});
    EXPECT_EQ(preparation, GetParam().stateCleared
                               ? (std::vector<Bytes>{{0xAA, 0x0D}, {0xAA, 0x11}})
                               : (std::vector<Bytes>{{0xAA, 0x11}}));
    EXPECT_TRUE(s.ProgramStateEntered);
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
    EXPECT_EQ(Frames({0x0F}).size(), 1u);
    EXPECT_EQ(target->GetState().refused, 0u);
}

INSTANTIATE_TEST_SUITE_P(Groups, RXConnectEraseWrite,
                         ::testing::Values(RXCase{sim::TargetKind::RX61x, false},
                                           RXCase{sim::TargetKind::RX1xx, false},
                                           RXCase{sim::TargetKind::RX61x, true},
                                           RXCase{sim::TargetKind::RX1xx, true}),
                         [](const auto& info) {
                             return std::string(sim::TargetKindName(info.param.kind)) +
                                    (info.param.stateCleared ? "_state_cleared" : "");
                         });

}  // namespace
}  // namespace pellox::testing
