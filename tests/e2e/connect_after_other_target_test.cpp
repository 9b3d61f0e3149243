// A Connect does not depend on the target connected before it: connecting a target after
// another one and a Disconnect leaves the same session, sends the same frames and erases
// with the same frames as connecting it right after the program's start.
#include <string>
#include <vector>

#include "erase_write_fixture.h"
#include "session/connect.h"

namespace pellox::testing {
namespace {

// What Connect learns, the description it builds, and the frames of the Connect and of an
// Erase of blocks 0 and 1 after it.
struct Outcome {
    std::vector<uint32_t> learned;
    std::vector<uint8_t> deviceName;
    std::vector<uint32_t> blocks;
    std::string description;
    std::vector<Bytes> connectFrames;
    std::vector<Bytes> eraseFrames;
    bool operator==(const Outcome&) const = default;
};

class ConnectAfterOtherTarget : public OperationFixture {
protected:
    Outcome ConnectAndErase(const sim::TargetConfig& config) {
        Outcome o;
        EXPECT_TRUE(Connect(config));
        const SessionSettings& s = box->settings;
        o.learned = {s.TargetConnected, s.ProgramStateEntered, s.CodeFlashStart,
                     s.CodeFlashEnd,    s.DataFlashStart,      s.DataFlashEnd,
                     s.BlockCount,      s.BlockUnit,           s.RXBlockInfoForm,
                     s.AreaCount};
        for (const FlashArea& a : s.Areas)
            o.learned.insert(o.learned.end(), {a.Type, a.Start, a.End, a.BlockSize});
        o.deviceName.assign(s.DeviceName.begin(), s.DeviceName.end());
        for (std::size_t i = 0; i < s.BlockCount; ++i)
            o.blocks.insert(o.blocks.end(), {s.BlockStart[i], s.BlockEnd[i]});
        o.description = Window().statusText;
        o.connectFrames = connectFrames;
        blocks.rows = {0, 1};
        Presenter().Erase();
        EXPECT_TRUE(monitor->Running()) << messages.Last();
        EXPECT_TRUE(RunTimed());
        EXPECT_EQ(messages.Last(), "Erase successfully completed.");
        o.eraseFrames = Frames({0x12, 0x61, 0x78, 0x95});
        simulator->ClearLog();
        return o;
    }
};

sim::TargetConfig RL78TwoKb() {
    auto c = sim::TargetConfig::Default(sim::TargetKind::RL78);
    c.deviceCode = sim::kRL78TwoKbDeviceCode;
    return c;
}

TEST_F(ConnectAfterOtherTarget, TheSameAsAfterAFreshStart) {
    auto rx61xUniform = sim::TargetConfig::Default(sim::TargetKind::RX61x);
    rx61xUniform.rxUniform = sim::SimUniformBlocks{0x4000, 32, 0x800, 16};
    auto rx61xNoDevice = sim::TargetConfig::Default(sim::TargetKind::RX61x);
    rx61xNoDevice.rxAcceptedDevice = -1;
    auto rl78NoData = sim::TargetConfig::Default(sim::TargetKind::RL78);
    rl78NoData.dataFlashEnd = 0;
    struct Case {
        const char* name;
        sim::TargetConfig before;
        sim::TargetConfig after;
    } cases[] = {
        // RL78 blocks of 2 KB, then RX61x-RX64x blocks in the uniform form: the erase frames
        // carry the block unit of a fresh start, 1.
        {"rl78 2 KB, rx61x uniform", RL78TwoKb(), rx61xUniform},
        // A device name, then a target that accepts none of its records.
        {"rx1xx, rx61x without device", sim::TargetConfig::Default(sim::TargetKind::RX1xx),
         rx61xNoDevice},
        // Areas, the block form and a data flash start, then RL78 without data flash.
        {"rx61x, rl78 without data", sim::TargetConfig::Default(sim::TargetKind::RX61x),
         rl78NoData},
        {"rx1xx uniform, rl78g10", sim::TargetConfig::Default(sim::TargetKind::RX1xx),
         sim::TargetConfig::Default(sim::TargetKind::RL78G10)},
        {"rl78 2 KB, rx65x", RL78TwoKb(), sim::TargetConfig::Default(sim::TargetKind::RX65x)},
        {"rx1xx uniform, ra2", sim::TargetConfig::Default(sim::TargetKind::RX1xx),
         sim::TargetConfig::Default(sim::TargetKind::RA2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const Outcome fresh = ConnectAndErase(c.after);

        TearDown();
        SetUp();
        ConnectAndErase(c.before);
        EXPECT_EQ(Presenter().ClickConnect(), ConnectOutcome::Disconnected);
        simulator->ClearLog();
        const Outcome after = ConnectAndErase(c.after);
        EXPECT_EQ(after.learned, fresh.learned);
        EXPECT_EQ(after.deviceName, fresh.deviceName);
        EXPECT_EQ(after.blocks, fresh.blocks);
        EXPECT_EQ(after.description, fresh.description);
        EXPECT_EQ(after.connectFrames, fresh.connectFrames);
        EXPECT_EQ(after.eraseFrames, fresh.eraseFrames);
    }
}

// The case the fault was met with, frame by frame.
TEST_F(ConnectAfterOtherTarget, RX61xUniformBlocksAfterRL78TwoKbBlocksEraseWithUnitOne) {
    auto rx61xUniform = sim::TargetConfig::Default(sim::TargetKind::RX61x);
    rx61xUniform.rxUniform = sim::SimUniformBlocks{0x4000, 32, 0x800, 16};
    ConnectAndErase(RL78TwoKb());
    ASSERT_EQ(box->settings.BlockUnit, 2);
    ASSERT_EQ(Presenter().ClickConnect(), ConnectOutcome::Disconnected);
    simulator->ClearLog();
    const Outcome o = ConnectAndErase(rx61xUniform);
    EXPECT_EQ(o.eraseFrames, (std::vector<Bytes>{{0xAA, 0x12, 0x01, 0x00, 0x00, 0x01},
                                                 {0xAA, 0x12, 0x01, 0x00, 0x01, 0x01},
                                                 {0xAA, 0x12, 0x01, 0x00, 0xFF, 0x01}}));
}

}  // namespace
}  // namespace pellox::testing
