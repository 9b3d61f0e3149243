/*
 * Runs Write through the presenter against a simulated box and checks four results: the frames
 * sent, the target's flash, the message shown and the state of the window. A test connects first,
 * adds a fault if it needs one, then calls Start or StartFile, which set the image path and press
 * Write. That call returns either with the monitor running or with the Write already ended. The
 * pages go out only as RunTimed, RunByHand or single ticks drive the monitor, so flash and frames
 * are compared after those. The connection, the simulator and the recorded messages are shared
 * through OperationFixture.
 */
#include <fstream>
#include <sstream>

#include "erase_write_fixture.h"
#include "support/srecord_text.h"
#include "support/test_files.h"

namespace pellox::testing {
namespace {

class WriteTest : public OperationFixture {
protected:
    // Writes `content` as the image file and presses Write.
    void Start(const std::string& content) {
        files.path = WriteTempFile("image.mot", content);
        Presenter().Write();
    }
    // Takes a file that is already on disk. files.path stands in for the file dialog's answer, so
    // it must be set before Write is called.
    void StartFile(const std::string& path) {
        files.path = path;
        Presenter().Write();
    }
    // A range the target cannot read comes back as an empty vector, so a comparison with expected
    // bytes fails the test instead of dereferencing nothing.
    Bytes Flash(uint32_t address, std::size_t length) {
        auto bytes = target->ReadFlash(address, length);
        return bytes ? *bytes : Bytes{};
    }
};

TEST_F(WriteTest, AnSRecordFileLandsInTheRL78FlashAsTheFileHoldsIt) {
    Connect(sim::TargetKind::RL78);
    StartFile(PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot");
    ASSERT_TRUE(monitor->Running());
    ASSERT_TRUE(RunTimed());
    EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::Completed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Write successfully completed.");
    EXPECT_EQ(messages.shown[0].caption, "INFO");
    EXPECT_EQ(messages.shown[0].icon, Icon::None);
    const Bytes sample = testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    ASSERT_EQ(sample.size(), 1500u);
    EXPECT_EQ(Flash(0x1FF80, sample.size()), sample);
    // The rest of the three 1 KB blocks went out as 0xFF, and nothing else was written.
    EXPECT_EQ(Flash(0x1FC00, 0x380), Bytes(0x380, 0xFF));
    // The 1500 bytes run from 0x1FF80 to 0x2055B and so touch the blocks at 0x1FC00, 0x20000 and
    // 0x20400. Four pages of 256 bytes in each give 12.
    EXPECT_EQ(target->GetState().pagesWritten, 12u);
    EXPECT_EQ(Frames({0x62}).size(), 12u);
    EXPECT_FALSE(Window().progress.visible);
    EXPECT_EQ(Window().connect, (ControlState{true, true}));
}

TEST_F(WriteTest, RL78FramesSplitThePageNumber) {
    Connect(sim::TargetKind::RL78);
    Start(SRecords(0x00000, {0x11, 0x22}) + SRecords(0x3FF00, {0x33}));
    RunByHand();
    auto frames = Frames({0x62});
    ASSERT_EQ(frames.size(), 8u);  // two 1 KB blocks of four pages
    EXPECT_EQ(Bytes(frames[0].begin() + 4, frames[0].begin() + 8), (Bytes{0x00, 0x00, 0x00, 0x00}));
    // Address 0x3FF00 is page 0x3FF, the last of its block. The first byte is its place in the
    // block, 3; the last two are the block's first page, 0x3FC, low byte first.
    EXPECT_EQ(Bytes(frames[7].begin() + 4, frames[7].begin() + 8), (Bytes{0x03, 0x00, 0xFC, 0x03}));
    EXPECT_EQ(Flash(0x00000, 3), (Bytes{0x11, 0x22, 0xFF}));
    EXPECT_EQ(Flash(0x3FF00, 2), (Bytes{0x33, 0xFF}));
}

// Connect entered the program and erase state: each Write sends the write start and never
// asks for the state again (0xAA 0x0D).
TEST_F(WriteTest, RX61xWithEndMarkerProgressAndTheWriteStartEachTime) {
    ASSERT_TRUE(Connect(sim::TargetKind::RX61x));
    const Bytes data = Pattern(3 * 256, 1);
    Start(SRecords(0xFFFFF000, data));
    ASSERT_TRUE(monitor->Running());
    std::vector<int> positions;
    RunByHand(&positions);
    // Three pages and the end marker make four equal steps on a bar that ends at 200, so the
    // marker moves the bar as a page does.
    EXPECT_EQ(positions, (std::vector<int>{50, 100, 150, 200}));
    EXPECT_EQ(messages.Last(), "Write successfully completed.");
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], (Bytes{0xAA, 0x0F, 0x01, 0x00, 0x43}));
    for (int i = 0; i < 3; ++i) {
        // Eight bytes come before the 256 of data. The length field, 04 01 with the low byte
        // first, is 0x104 = 260: four address bytes and the page. Unlike on the RL78, three pages
        // of data give three page frames, with no filling up to a block.
        ASSERT_EQ(frames[1 + i].size(), 264u);
        EXPECT_EQ(
            Bytes(frames[1 + i].begin(), frames[1 + i].begin() + 8),
            (Bytes{0xAA, 0x10, 0x04, 0x01, 0xFF, 0xFF, static_cast<uint8_t>(0xF0 + i), 0x00}));
    }
    // The end marker has the page frame's code but a length of 4: the address 0xFFFFFFFF and no
    // data.
    EXPECT_EQ(frames[4], (Bytes{0xAA, 0x10, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Flash(0xFFFFF000, data.size()), data);

    // The same file again (not read again) on the same connection: 0x0F again.
    simulator->ClearLog();
    // StartFile presses Write with the path unchanged, where Start would write the file anew. The
    // log was cleared before it, so the five frames below belong to this second Write alone.
    StartFile(*files.path);
    EXPECT_EQ(loading.runs, 1);
    RunByHand();
    frames = Frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], (Bytes{0xAA, 0x0F, 0x01, 0x00, 0x43}));
    EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::Completed);
}

// The pages of every RX and RA group land at their addresses, short frames included.
struct GroupWrite {
    sim::TargetKind kind;
    std::vector<std::pair<uint32_t, std::size_t>> ranges;  // address, length
};

// Runs the same check once for each GroupWrite: all ranges go into one file, and each is read back
// from its own address.
class EveryGroupWrite : public WriteTest, public ::testing::WithParamInterface<GroupWrite> {};

TEST_P(EveryGroupWrite, TheBytesLandWhereTheFilePutsThem) {
    Connect(GetParam().kind);
    std::string file;
    std::vector<Bytes> datas;
    unsigned seed = 5;
    for (auto [address, length] : GetParam().ranges) {
        // Each range gets its own seed, so that bytes landing in another range's place do not pass
        // as the right ones.
        datas.push_back(Pattern(length, seed++));
        file += SRecords(address, datas.back());
    }
    Start(file);
    ASSERT_TRUE(monitor->Running());
    ASSERT_TRUE(RunTimed());
    EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::Completed) << messages.Last();
    for (std::size_t i = 0; i < datas.size(); ++i) {
        EXPECT_EQ(Flash(GetParam().ranges[i].first, datas[i].size()), datas[i]) << i;
    }
    EXPECT_EQ(target->GetState().refused, 0u);
}

// The lambda names each test after its target kind. Test names must be unique, so a kind can
// appear only once here; further addresses go into its ranges. Some ranges end at the very top of
// the address space: 0xFFFFFE00 + 0x200 no longer fits in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Groups, EveryGroupWrite,
    ::testing::Values(
        GroupWrite{sim::TargetKind::RX1xx, {{0xFFFFFE00, 0x200}, {0x00100000, 0x100}}},
        GroupWrite{sim::TargetKind::RX61x, {{0xFFF80000, 0x100}, {0x00107F00, 0x100}}},
        GroupWrite{sim::TargetKind::RX65x,
                   {{0xFFFFFF00, 0x100}, {0x00100000, 0x200}, {0x00120040, 0x40}}},
        GroupWrite{sim::TargetKind::RA2,
                   {{0x00000000, 0x300}, {0x08000000, 0x100}, {0x0100A130, 0x40}}},
        GroupWrite{sim::TargetKind::RA6, {{0x0007FF00, 0x100}, {0x0100A130, 0x40}}}),
    [](const auto& info) { return sim::TargetKindName(info.param.kind); });

TEST_F(WriteTest, RX65xAreaOfType0x30GoesOutAsOneShortFrame) {
    Connect(sim::TargetKind::RX65x);
    Bytes page = Pattern(256, 9);
    // The file fills the whole page at 0x00120000, but only its bytes 0x40 to 0x7F are expected on
    // the wire. The page at 0x00100000 goes out in full under the other code.
    Start(SRecords(0x00100000, Pattern(256, 3)) + SRecords(0x00120000, page));
    RunByHand();
    auto frames = Frames({0x7A, 0x7E});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), 264u);
    EXPECT_EQ(frames[0][1], 0x7A);
    ASSERT_EQ(frames[1].size(), 72u);
    // The length 68 is four address bytes and 64 of data; with the four bytes ahead of the address
    // the frame has 72.
    EXPECT_EQ(Bytes(frames[1].begin(), frames[1].begin() + 8),
              (Bytes{0xAA, 0x7E, 68, 0x00, 0x00, 0x12, 0x00, 0x40}));
    EXPECT_EQ(Bytes(frames[1].begin() + 8, frames[1].end()),
              Bytes(page.begin() + 0x40, page.begin() + 0x80));
    EXPECT_EQ(Flash(0x00120040, 64), Bytes(page.begin() + 0x40, page.begin() + 0x80));
}

// An RA area of type 2 over three pages: each page sends its part of the area once.
TEST_F(WriteTest, AnAreaOverSeveralPagesIsWrittenPartByPart) {
    sim::TargetConfig config = sim::TargetConfig::Default(sim::TargetKind::RA4);
    // Both bounds belong to the area, which makes it 0x200 bytes long. The configuration has to be
    // changed before Connect, which takes it.
    config.areas.back() = {sim::sim_area::kRAExtra, 0x0100A080, 0x0100A27F, 0x40};
    Connect(config);
    const Bytes data = Pattern(0x300, 4);
    Start(SRecords(0x0100A000, data));
    ASSERT_TRUE(RunTimed());
    EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::Completed) << messages.Last();
    auto frames = Frames({0x97});
    ASSERT_EQ(frames.size(), 3u);
    // The file covers 0x0100A000 to 0x0100A2FF, and each page is cut to the area: 0x80 bytes from
    // 0x0100A080, all 0x100 from 0x0100A100, 0x80 from 0x0100A200. The file's first and last 0x80
    // bytes are not sent.
    EXPECT_EQ(GetBE32(&frames[0][4]), 0x0100A080u);
    EXPECT_EQ(frames[0].size(), 8u + 0x80);
    EXPECT_EQ(GetBE32(&frames[1][4]), 0x0100A100u);
    EXPECT_EQ(frames[1].size(), 8u + 0x100);
    EXPECT_EQ(GetBE32(&frames[2][4]), 0x0100A200u);
    EXPECT_EQ(frames[2].size(), 8u + 0x80);
    EXPECT_EQ(Flash(0x0100A080, 0x200), Bytes(data.begin() + 0x80, data.begin() + 0x280));
    EXPECT_EQ(target->GetState().refused, 0u);
}

TEST_F(WriteTest, NoAnswerTimesOutAfter5000TicksAndResetsTheBar) {
    Connect(sim::TargetKind::RL78);
    sim::Fault silent;
    silent.code = 0x62;
    simulator->AddFault(silent);
    Start(SRecords(0, Pattern(16, 1)));
    // This tick sends the page and is not part of the count: 4999 more pass without a message and
    // the 5000th ends the Write.
    SendTick();
    // Moves the bar off zero, so that the check for position 0 at the end proves a reset.
    Window().SetProgress(20);
    for (int i = 0; i < 4999; ++i) monitor->Tick();
    EXPECT_TRUE(messages.shown.empty());
    monitor->Tick();
    EXPECT_FALSE(monitor->Running());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Time out error!");
    EXPECT_EQ(messages.shown[0].caption, "ERROR");
    EXPECT_FALSE(Window().progress.visible);
    EXPECT_EQ(Window().progressPosition, 0);
}

TEST_F(WriteTest, AWrongStatusEndsWithWriteError) {
    Connect(sim::TargetKind::RL78);
    sim::Fault wrong;
    wrong.kind = sim::Fault::Kind::WrongStatus;
    wrong.code = 0x62;
    simulator->AddFault(wrong);
    // Sixteen bytes still make a Write of four pages, since the RL78 block is sent whole; hence
    // "of 4" in the text below.
    Start(SRecords(0, Pattern(16, 1)));
    RunByHand();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Write error!");
    EXPECT_EQ(messages.shown[0].icon, Icon::Error);
    // Where it failed, what the box answered, how far the Write got.
    EXPECT_EQ(messages.shown[0].informative,
              "Write page 1 of 4 at 0x00000000: the Pellox answered 55 15 00 00 00 00.\n"
              "0 of 4 pages were done before it.");
    EXPECT_FALSE(Window().progress.visible);
    // The failure ends the Write at once: the page is not repeated and the other three are not
    // sent.
    EXPECT_EQ(Frames({0x62}).size(), 1u);
}

TEST_F(WriteTest, NoFileOrAnEmptyImageStopsBeforeAnyFrame) {
    Connect(sim::TargetKind::RX61x);
    Window().progress.visible = true;  // as a failed operation may have left it
    Window().connect.visible = false;
    files.path.reset();  // the file dialog cancelled
    Presenter().Write();
    EXPECT_FALSE(Window().progress.visible);
    EXPECT_TRUE(Window().connect.visible);
    EXPECT_TRUE(messages.shown.empty());

    // Only a header and an end record: the file can be read but yields nothing to write.
    Start("S0030000FC\nS70500000000FA\n");  // no data records
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Input file's format is not correct!");
    EXPECT_EQ(messages.shown[0].caption, "INFO");
    EXPECT_EQ(messages.shown[0].icon, Icon::Warning);
    EXPECT_FALSE(monitor->Running());
    // A Write on this target opens with the 0x0F frame, so an empty list means that neither
    // attempt got even that far.
    EXPECT_TRUE(Frames().empty());
}

TEST_F(WriteTest, AWriteStartWithoutAnswerStopsBeforeTheTimer) {
    Connect(sim::TargetKind::RX61x);
    sim::Fault silent;
    silent.code = 0x0F;
    simulator->AddFault(silent);
    Start(SRecords(0xFFFFF000, Pattern(16, 1)));
    // The write start is exchanged inside Write itself, so the failure is known here without a
    // single tick.
    EXPECT_FALSE(monitor->Running());
    EXPECT_EQ(messages.Last(), "Target board connect is abnormal!");
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0xAA, 0x0F, 0x01, 0x00, 0x43}}));
    // No dead end: the buttons of the connected window come back, Disconnect among them;
    // the bar stays as the failure left it.
    EXPECT_TRUE(Window().progress.visible);
    EXPECT_FALSE(Window().stop.visible);
    EXPECT_EQ(Window().connect, (ControlState{true, true}));
    EXPECT_EQ(Window().connectText, "Disconnect");
    EXPECT_TRUE(Window().erase.enabled && Window().write.enabled);
}

}  // namespace
}  // namespace pellox::testing

namespace pellox::testing {
namespace {

// Connect by the program's own sequence, erase two blocks, then write a file that also
// touches the extra area (type 0x30 for RX65x-RX72x, type 2 for RA): the simulated flash
// holds exactly the file, and the blocks not chosen keep their bytes.
TEST_F(WriteTest, AreaTargetsConnectEraseTwoBlocksAndWriteAFileExactly) {
    struct Case {
        sim::TargetKind kind;
        std::vector<std::size_t> rows;  // the blocks erased, and one more that stays
        std::size_t kept;
        std::vector<std::pair<uint32_t, std::size_t>> ranges;
        uint8_t eraseCode;
    } cases[] = {
        {sim::TargetKind::RX65x, {0, 1}, 2, {{0xFFFF7F00, 0x200}, {0x00120040, 0x40}}, 0x78},
        {sim::TargetKind::RA6,
         {0, 22},
         1,
         {{0x00000000, 0x200}, {0x08000000, 0x100}, {0x0100A130, 0x40}},
         0x95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sim::TargetKindName(c.kind));
        messages.shown.clear();
        Connect(c.kind);
        ASSERT_TRUE(box->settings.TargetConnected) << messages.Last();
        for (std::size_t row : {c.rows[0], c.rows[1], c.kept}) {
            const sim::SimBlock b = target->Blocks().at(row);
            // The rows chosen below index the program's own block table, so it must agree with the
            // simulator's before an erase by row means anything.
            ASSERT_EQ(box->settings.BlockStart[row], b.start);
            // Zeros make both outcomes visible: an erased block turns to 0xFF, an untouched one
            // stays 0x00. The end address belongs to the block, hence the + 1.
            ASSERT_TRUE(target->Preload(b.start, Bytes(b.end - b.start + 1, 0x00)));
        }

        blocks.rows = c.rows;
        Presenter().Erase();
        ASSERT_GT(RunByHand(), 0);
        EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::Completed) << messages.Last();
        // One erase frame for each chosen block.
        EXPECT_EQ(Frames({c.eraseCode}).size(), 2u);

        std::string file;
        std::vector<Bytes> datas;
        unsigned seed = 11;
        for (auto [address, length] : c.ranges) {
            datas.push_back(Pattern(length, seed++));
            file += SRecords(address, datas.back());
        }
        Start(file);
        ASSERT_GT(RunByHand(), 0);
        EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::Completed) << messages.Last();

        // The erased blocks hold the file's bytes where it has any and 0xFF elsewhere.
        for (std::size_t row : c.rows) {
            const sim::SimBlock b = target->Blocks().at(row);
            Bytes expected(b.end - b.start + 1, 0xFF);
            for (std::size_t i = 0; i < datas.size(); ++i) {
                for (std::size_t k = 0; k < datas[i].size(); ++k) {
                    const uint64_t a = c.ranges[i].first + k;
                    // Only bytes inside this block are laid over the blank ones; a range may cross
                    // into another block or lie outside the erased ones.
                    if (a >= b.start && a <= b.end) expected[a - b.start] = datas[i][k];
                }
            }
            EXPECT_EQ(Flash(b.start, expected.size()), expected) << row;
        }
        for (std::size_t i = 0; i < datas.size(); ++i) {
            // Reads each range whole, which also covers the bytes that fall in no erased block,
            // where the loop above does not look.
            EXPECT_EQ(Flash(c.ranges[i].first, datas[i].size()), datas[i]) << i;
        }
        const sim::SimBlock kept = target->Blocks().at(c.kept);
        EXPECT_EQ(Flash(kept.start, kept.end - kept.start + 1), Bytes(kept.end - kept.start + 1, 0))
            << "a block not chosen keeps its bytes";
        EXPECT_EQ(target->GetState().refused, 0u);
        // The next case counts its frames from an empty log.
        simulator->ClearLog();
    }
}

}  // namespace
}  // namespace pellox::testing
