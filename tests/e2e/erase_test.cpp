#include "erase_write_fixture.h"

namespace pellox::testing {
namespace {

class EraseTest : public OperationFixture {
protected:
    // Uses at(), so an index beyond the target's block list throws instead of reading past its
    // end.
    sim::SimBlock Block(std::size_t i) const { return target->Blocks().at(i); }
    // Puts the bytes straight into the target's flash, so no frame is logged. Tests fill with 0x00
    // because an erased byte reads 0xFF: a block left alone can then be told from an erased one.
    void Fill(std::size_t i, uint8_t value) {
        sim::SimBlock b = Block(i);
        // A block's end address is inclusive, hence the + 1: block 0 of the RL78, 0x000 to 0x3FF,
        // is 0x400 bytes.
        ASSERT_TRUE(target->Preload(b.start, Bytes(b.end - b.start + 1, value)));
    }
    // True when every byte of block i holds `value`.
    bool Holds(std::size_t i, uint8_t value) {
        sim::SimBlock b = Block(i);
        auto bytes = target->ReadFlash(b.start, b.end - b.start + 1);
        // A range that cannot be read counts as not holding the value, so a failed read fails the
        // expectation.
        return bytes &&
               std::all_of(bytes->begin(), bytes->end(), [value](uint8_t v) { return v == value; });
    }
    // The rows must be in place before Erase, which runs the dialog. Afterwards the monitor is
    // running only if rows were chosen and the preparation was answered.
    void Start(std::vector<std::size_t> rows) {
        blocks.rows = std::move(rows);
        Presenter().Erase();
    }
};

TEST_F(EraseTest, RL78Blocks3And7GoOutAsTwoFramesThenCompleteAtTheNextSendTick) {
    Connect(sim::TargetKind::RL78);
    // Blocks 2 and 8 are the neighbours of the chosen ones; they show that the erase does not
    // spill over.
    for (std::size_t i : {2, 3, 7, 8}) Fill(i, 0x00);
    // Rows are given in falling order, yet block 3 is expected on the wire before block 7.
    Start({7, 3});
    ASSERT_TRUE(monitor->Running());
    EXPECT_TRUE(Window().progress.visible);
    EXPECT_FALSE(Window().connect.visible);
    EXPECT_FALSE(Window().erase.enabled);

    for (int step = 0; step < 2; ++step) {
        SendTick();
        ASSERT_TRUE(AnswerTick());
    }
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(monitor->Running());
    // With both blocks answered, this send tick finds nothing left: it sends no frame and reports
    // completion.
    SendTick();
    EXPECT_FALSE(monitor->Running());
    // The three bytes after the length are the block's start address, low byte first: block 3
    // starts at 3 * 0x400 = 0x000C00, sent as 00 0C 00.
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0xAA, 0x61, 0x03, 0x00, 0x00, 0x0C, 0x00, 0x01},
                                            {0xAA, 0x61, 0x03, 0x00, 0x00, 0x1C, 0x00, 0x01}}));
    EXPECT_TRUE(Holds(3, 0xFF));
    EXPECT_TRUE(Holds(7, 0xFF));
    EXPECT_TRUE(Holds(2, 0x00));
    EXPECT_TRUE(Holds(8, 0x00));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Erase successfully completed.");
    EXPECT_EQ(messages.shown[0].caption, "INFO");
    EXPECT_EQ(messages.shown[0].icon, Icon::None);
    EXPECT_FALSE(Window().progress.visible);
    EXPECT_EQ(Window().connect, (ControlState{true, true}));
    EXPECT_TRUE(Window().erase.enabled && Window().write.enabled);
}

TEST_F(EraseTest, RL78ProgressOfThreeBlocks) {
    Connect(sim::TargetKind::RL78);
    Start({0, 1, 2});
    std::vector<int> positions;
    // Seven ticks: a send and an answer for each of three blocks, then the send tick that
    // completes.
    EXPECT_EQ(RunByHand(&positions), 7);
    EXPECT_EQ(positions, (std::vector<int>{50, 100, 150}));
    EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::Completed);
}

// Connect entered the program and erase state: each Erase sends 0xAA 0x11, never 0xAA 0x0D.
TEST_F(EraseTest, RX61xEndsWithTheMarkerAndStartsWith0x11EachTime) {
    ASSERT_TRUE(Connect(sim::TargetKind::RX61x));
    for (std::size_t i : {2, 3, 7}) Fill(i, 0x00);
    Start({3, 7});
    ASSERT_TRUE(monitor->Running());
    std::vector<int> positions;
    RunByHand(&positions);
    // Two blocks give steps of 150 / 2 = 75. The end marker is a step of its own, which takes the
    // position on to 225.
    EXPECT_EQ(positions, (std::vector<int>{75, 150, 225}));
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0xAA, 0x11},
                                            {0xAA, 0x12, 0x01, 0x00, 0x03, 0x01},
                                            {0xAA, 0x12, 0x01, 0x00, 0x07, 0x01},
                                            {0xAA, 0x12, 0x01, 0x00, 0xFF, 0x01}}));
    EXPECT_TRUE(box->settings.ProgramStateEntered);
    EXPECT_TRUE(Holds(3, 0xFF) && Holds(7, 0xFF) && Holds(2, 0x00));
    EXPECT_EQ(messages.Last(), "Erase successfully completed.");

    // Without this the first run's frames would be compared again. The second run must still start
    // with 0x11, as the first left the program state entered.
    simulator->ClearLog();
    Start({1});
    RunByHand();
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0xAA, 0x11},
                                            {0xAA, 0x12, 0x01, 0x00, 0x01, 0x01},
                                            {0xAA, 0x12, 0x01, 0x00, 0xFF, 0x01}}));
    EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::Completed);
}

// Every group erases exactly the chosen blocks, on a real 1 ms timer.
class EveryGroupErase : public EraseTest, public ::testing::WithParamInterface<sim::TargetKind> {};

TEST_P(EveryGroupErase, TheChosenBlocksAndNoOthers) {
    Connect(GetParam());
    const std::size_t n = target->Blocks().size();
    // With four blocks or more, 1 and n - 2 are different blocks, and the first and last remain as
    // unchosen ones to check.
    ASSERT_GE(n, 4u);
    for (std::size_t i = 0; i < n; ++i) Fill(i, 0x00);
    Start({1, n - 2});
    ASSERT_TRUE(monitor->Running());
    ASSERT_TRUE(RunTimed());
    EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::Completed) << messages.Last();
    EXPECT_EQ(messages.Last(), "Erase successfully completed.");
    for (std::size_t i = 0; i < n; ++i) {
        const bool chosen = i == 1 || i == n - 2;
        EXPECT_TRUE(Holds(i, chosen ? 0xFF : 0x00)) << "block " << i;
    }
    // Keeps only the frames with these erase codes, which leaves out the preparation. The end
    // marker shares its code with the block frames, so a group that has one gives three frames for
    // two blocks.
    auto frames = Frames({0x61, 0x12, 0x78, 0x95});
    const bool marker = ModuleOf(box->settings.TargetGroup)->eraseEndMarker != nullptr;
    ASSERT_EQ(frames.size(), marker ? 3u : 2u);
    if (GetParam() == sim::TargetKind::RX65x) {
        for (const Bytes& f : frames) {
            ASSERT_EQ(f.size(), 9u);
            EXPECT_EQ(f[8], 0x00);
        }
    }
    if (GetParam() == sim::TargetKind::RX1xx) {
        EXPECT_EQ(frames.back(), (Bytes{0xAA, 0x12, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    }
}

// The kind's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Groups, EveryGroupErase,
                         ::testing::Values(sim::TargetKind::RL78, sim::TargetKind::RL78G10,
                                           sim::TargetKind::RX1xx, sim::TargetKind::RX61x,
                                           sim::TargetKind::RX65x, sim::TargetKind::RA2,
                                           sim::TargetKind::RA6),
                         [](const auto& info) { return sim::TargetKindName(info.param); });

TEST_F(EraseTest, NoAnswerTimesOutAfter200TicksAndResetsTheBar) {
    Connect(sim::TargetKind::RL78);
    sim::Fault silent;
    silent.code = 0x61;
    simulator->AddFault(silent);
    Start({0});
    SendTick();
    // A position other than 0 is planted here, so that the final check proves the bar was reset.
    Window().SetProgress(33);
    for (int i = 0; i < 199; ++i) monitor->Tick();
    EXPECT_TRUE(monitor->Running());
    EXPECT_TRUE(messages.shown.empty());
    // The 200th tick without an answer is the one that ends the run; after 199 it was still
    // waiting.
    monitor->Tick();
    EXPECT_FALSE(monitor->Running());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Time out error!");
    EXPECT_EQ(messages.shown[0].icon, Icon::Error);
    EXPECT_FALSE(Window().progress.visible);
    EXPECT_EQ(Window().progressPosition, 0);
    // No dead end: Disconnect and another try are a click away.
    EXPECT_EQ(Window().connect, (ControlState{true, true}));
    EXPECT_TRUE(Window().erase.enabled);
}

TEST_F(EraseTest, AWrongStatusEndsWithEraseError) {
    Connect(sim::TargetKind::RL78);
    sim::Fault wrong;
    wrong.kind = sim::Fault::Kind::WrongStatus;
    wrong.code = 0x61;
    simulator->AddFault(wrong);
    Start({0, 1});
    RunByHand();
    // The second block is never sent once the first has failed.
    EXPECT_EQ(Frames().size(), 1u);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Erase error!");
    EXPECT_EQ(messages.shown[0].caption, "ERROR");
    EXPECT_EQ(messages.shown[0].icon, Icon::Error);
    // Where it failed, what the box answered, how far the Erase got.
    EXPECT_EQ(messages.shown[0].informative,
              "Erase block 0 (1 of 2) at 0x00000000-0x000003FF: the Pellox answered 55 15 00 00 "
              "00 00.\n0 of 2 blocks were done before it.");
    EXPECT_FALSE(Window().progress.visible);
}

TEST_F(EraseTest, APreparationWithoutAnswerStopsBeforeTheTimer) {
    ASSERT_TRUE(Connect(sim::TargetKind::RX61x));
    // Connect has already entered the state for this group; clearing the flag makes Erase enter it
    // itself.
    box->settings.ProgramStateEntered = false;  // Erase's own 0xAA 0x0D
    sim::Fault silent;
    silent.code = 0x0D;
    simulator->AddFault(silent);
    Start({0});
    EXPECT_FALSE(monitor->Running());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Target board connect is abnormal!");
    EXPECT_EQ(messages.shown[0].caption, "INFO");
    EXPECT_EQ(messages.shown[0].icon, Icon::Information);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0xAA, 0x0D}}));
    EXPECT_FALSE(box->settings.ProgramStateEntered);
    // No dead end: the buttons of the connected window come back, Disconnect among them;
    // the bar stays as the failure left it.
    EXPECT_TRUE(Window().progress.visible);
    EXPECT_FALSE(Window().stop.visible);
    EXPECT_EQ(Window().connect, (ControlState{true, true}));
    EXPECT_EQ(Window().connectText, "Disconnect");
    EXPECT_TRUE(Window().erase.enabled && Window().write.enabled);

    // The state is entered (0x0D answered) and the erase start (0x11) goes unanswered, so it fails.
    simulator->WithBox([](sim::Box& box) { box.ClearFaults(); });
    silent.code = 0x11;
    simulator->AddFault(silent);
    simulator->ClearLog();
    messages.shown.clear();
    Start({0});
    EXPECT_FALSE(monitor->Running());
    EXPECT_EQ(messages.Last(), "Target board connect is abnormal!");
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0xAA, 0x0D}, {0xAA, 0x11}}));
    // The flag records that 0x0D was answered, so it stays set although the erase start failed.
    EXPECT_TRUE(box->settings.ProgramStateEntered);
}

TEST_F(EraseTest, ACancelledDialogOrNoChoiceDoesNothing) {
    // This group's Erase begins with a preparation frame, so the empty log below shows that the
    // dialog is settled before anything is sent.
    Connect(sim::TargetKind::RX61x);
    const WindowModel before = Window();
    blocks.cancel = true;
    Start({0});
    blocks.cancel = false;
    Start({});
    EXPECT_EQ(blocks.runs, 2);
    // The hint for an empty choice goes to the dialog's own sink; the window's messages stay
    // empty.
    EXPECT_EQ(blocks.sink.Last(), "You haven't selected erase block.");
    EXPECT_FALSE(monitor->Running());
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Window().progress, before.progress);
    EXPECT_EQ(Window().connect, before.connect);
}

}  // namespace
}  // namespace pellox::testing
