// Discovery, Connect, Erase, Write and Disconnect of every target group through the
// in-process port: the simulated box answers in the test's own thread, on the port's own
// clock, so these runs are exact and their budgets cost no real time.
#include "support/in_process_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "image/file_choice.h"
#include "image/image_reader.h"
#include "link/frames.h"
#include "operations/block_selection.h"
#include "operations/box.h"
#include "operations/erase.h"
#include "operations/load.h"
#include "operations/operation_monitor.h"
#include "operations/write.h"
#include "session/connect.h"
#include "session/discovery.h"
#include "session/family_module.h"
#include "session/family_ra.h"
#include "session/family_rl78.h"
#include "session/family_rx.h"
#include "session/family_rx65x.h"
#include "session/wizard_choices.h"
#include "sim/target.h"
#include "support/flash_pieces.h"
#include "support/job_steps.h"
#include "support/recording_messages.h"
#include "support/srecord_text.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

struct GroupCase {
    const char* name;
    sim::TargetKind kind;
    uint8_t code;
    uint32_t fileAddress;  // in its code flash, across a page boundary
    uint8_t pageCode;      // the frame that programs one page
};

const GroupCase kGroups[] = {
    {"RL78", sim::TargetKind::RL78, group::kRL78, 0x0001FF80, rl78_cmd::kProgramPage},
    {"RL78G10", sim::TargetKind::RL78G10, group::kRL78G10, 0x00000380, rl78_cmd::kProgramPage},
    {"RX1xx", sim::TargetKind::RX1xx, group::kRX1xx, 0xFFFEFF80, rx_cmd::kProgramPage},
    {"RX61x", sim::TargetKind::RX61x, group::kRX61x, 0xFFFEFF80, rx_cmd::kProgramPage},
    {"RX65x", sim::TargetKind::RX65x, group::kRX65x, 0xFFFEFF80, rx65x_cmd::kProgramPage},
    {"RA", sim::TargetKind::RA6, group::kRA6, 0x0000FF80, ra_cmd::kProgramPage},
};

void PrintTo(const GroupCase& c, std::ostream* out) {
    *out << c.name;
}

class InProcessBoxTest : public ::testing::TestWithParam<GroupCase> {
protected:
    void SetUp() override {
        target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(GetParam().kind));
        far.box.AddTarget(target);
    }
    void TearDown() override {
        if (!file.empty()) std::remove(file.c_str());
    }

    void ConnectTarget() {
        ASSERT_EQ(RunDiscovery(std::vector<std::string>{SimulatedPort::kDevice}, app.link,
                               app.programmer),
                  DiscoveryOutcome::Ready);
        WizardChoices choices;
        choices.group = GetParam().code;
        choices.powerOutput = kPowerOutputOff;
        ApplyWizardChoices(app.settings, choices);
        const ConnectResult connected = Connect(app, nullptr);
        ASSERT_EQ(connected.result.outcome, Outcome::Ok) << connected.result.Text();
        ASSERT_TRUE(app.settings.TargetConnected);
    }

    // Ticks the job to its end as the timer would, each tick 1 ms of the port's time apart;
    // false when it is still running after `ticks`.
    bool RunToEnd(Job& job, int ticks = 200000) {
        if (!monitor.Run(job)) return false;
        for (int i = 0; i < ticks && monitor.Running(); ++i) {
            monitor.TickThrough();
            far.port.Pauses().PauseMs(1);
        }
        return !monitor.Running();
    }

    void ReadFile(const Bytes& data) {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');  // "Name/Group"
        file = ::testing::TempDir() + "pellox_" + test + ".mot";
        std::ofstream(file) << testing::SRecords(GetParam().fileAddress, data);
        NoProgress progress;
        const Result read =
            ReadImage(app.image,
                      ImageRequest{file, false, GetParam().code, app.programmer.programmerCapacity},
                      progress);
        ASSERT_TRUE(read.Succeeded()) << read.Text();
    }

    // The page replies after the first come `ms` late; `times` of them (-1: every one).
    void LatePageReplies(int ms, int times = -1) {
        sim::Fault late;
        late.kind = sim::Fault::Kind::Delay;
        late.pauseMs = ms;
        late.after = 1;  // the first page goes through
        late.times = times;
        late.code = GetParam().pageCode;
        far.box.AddFault(late);
    }

    testing::InProcessBox far;
    std::shared_ptr<sim::FlashTarget> target;
    Box app{far.port.Pauses(), far.port};
    testing::ArmedTicker ticker;
    OperationMonitor monitor{app, ticker};
    std::string file;
};

TEST_P(InProcessBoxTest, ConnectEraseWriteAndDisconnectReachTheFlash) {
    ConnectTarget();
    ASSERT_FALSE(HasFatalFailure());

    // Erase the second and third block rows, which the test filled first.
    const std::vector<BlockRow> rows = BuildBlockRows(app.settings);
    ASSERT_GT(rows.size(), 2u);
    for (std::size_t r : {1, 2}) {
        target->Preload(static_cast<uint32_t>(std::stoul(rows[r].address, nullptr, 16)),
                        Bytes(64, 0x00));
    }
    BlockSelection selection(app.settings);
    selection.SetChecked(1, true);
    selection.SetChecked(2, true);
    testing::RecordingMessages messages;
    ASSERT_TRUE(selection.Accept(messages));
    EraseJob erase(app, selection.Blocks());
    ASSERT_TRUE(RunToEnd(erase));
    EXPECT_TRUE(erase.Succeeded()) << erase.EndResult().Text();
    for (std::size_t r : {1, 2}) {
        EXPECT_EQ(
            target->ReadFlash(static_cast<uint32_t>(std::stoul(rows[r].address, nullptr, 16)), 64),
            Bytes(64, 0xFF))
            << "row " << r;
    }

    const Bytes data = testing::Pattern(3000, GetParam().code);
    ReadFile(data);
    ASSERT_FALSE(HasFatalFailure());
    WriteJob write(app, app.image);
    ASSERT_TRUE(RunToEnd(write));
    EXPECT_TRUE(write.Succeeded()) << write.EndResult().Text();
    EXPECT_EQ(testing::ReadFlashPieces(*target, GetParam().fileAddress, data.size()), data);

    EXPECT_TRUE(Disconnect(app).Succeeded());
    EXPECT_FALSE(app.settings.TargetConnected);
    EXPECT_EQ(far.box.PowerOutput(), 0);
}

// A job never changes what it was given: the image after a Write and after a Load is the
// image before it, byte for byte and count for count, and a Load leaves the session as it was
// (it fills its own copy).
TEST_P(InProcessBoxTest, AWriteAndALoadLeaveTheirImageAndSessionUnchanged) {
    ConnectTarget();
    ASSERT_FALSE(HasFatalFailure());
    ReadFile(testing::Pattern(3000, GetParam().code));
    ASSERT_FALSE(HasFatalFailure());
    const ProgramImage before = app.image;
    const auto same = [&before](const ProgramImage& after) {
        return after.ImageBuffer == before.ImageBuffer && after.PageList == before.PageList &&
               after.PageCount == before.PageCount &&
               after.LoadedPageCount == before.LoadedPageCount && after.PL == before.PL;
    };
    WriteJob write(app, app.image);
    ASSERT_TRUE(RunToEnd(write));
    ASSERT_TRUE(write.Succeeded()) << write.EndResult().Text();
    EXPECT_TRUE(same(app.image));

    const std::array<uint8_t, 1 + kDeviceNameCapacity> name = app.settings.DeviceName;
    const auto bitRateParams = app.settings.BitRateParams;
    LoadJob load(app, app.image, app.settings);
    ASSERT_TRUE(RunToEnd(load));
    ASSERT_TRUE(load.Succeeded()) << load.EndResult().Text();
    EXPECT_TRUE(same(app.image));
    EXPECT_EQ(app.settings.DeviceName, name);
    EXPECT_EQ(app.settings.BitRateParams, bitRateParams);
}

// A page's reply later than its 5000 polls of 1 ms ends the Write with the time-out, and no
// real second passes for it.
TEST_P(InProcessBoxTest, APageReplyLaterThanItsBudgetEndsWithTheTimeOut) {
    ConnectTarget();
    ASSERT_FALSE(HasFatalFailure());
    ReadFile(testing::Pattern(600, GetParam().code));
    ASSERT_FALSE(HasFatalFailure());
    LatePageReplies(6000);
    WriteJob write(app, app.image);
    const int64_t before = far.port.NowUs();
    ASSERT_TRUE(RunToEnd(write));
    EXPECT_EQ(write.EndResult().outcome, Outcome::TimeOut) << write.EndResult().Text();
    EXPECT_GE(far.port.NowUs() - before, 5000 * 1000);
}

// A reply that comes after its step gave up waits on the line. The next Write must not take
// it for the answer to its own first frame: every answer after it would then belong to the
// frame before, and a Write whose last frame the box refuses would end as a success.
TEST_P(InProcessBoxTest, AReplyLeftFromATimedOutStepIsNotTakenForTheNextAnswer) {
    ConnectTarget();
    ASSERT_FALSE(HasFatalFailure());
    ReadFile(testing::Pattern(600, GetParam().code));
    ASSERT_FALSE(HasFatalFailure());
    LatePageReplies(6000, 1);  // past the page's 5000 polls of 1 ms
    {
        WriteJob first(app, app.image);
        ASSERT_TRUE(RunToEnd(first));
        ASSERT_EQ(first.EndResult().outcome, Outcome::TimeOut) << first.EndResult().Text();
    }
    // The user reads the message; meanwhile the late reply arrives.
    far.port.Pauses().PauseMs(2000);
    ASSERT_GT(far.port.BytesWaiting(), 0);

    ReadFile(testing::Pattern(600, GetParam().code));  // as every Write reads its file
    ASSERT_FALSE(HasFatalFailure());
    // The box refuses the last frame of the next Write (the end marker where there is one).
    const int frames = app.image.PageCount + (ModuleOf(GetParam().code)->writeEndMarker ? 1 : 0);
    sim::Fault refused;
    refused.kind = sim::Fault::Kind::WrongStatus;
    refused.after = frames - 1;
    refused.times = 1;
    refused.code = GetParam().pageCode;
    far.box.AddFault(refused);
    WriteJob second(app, app.image);
    ASSERT_TRUE(RunToEnd(second));
    EXPECT_FALSE(second.Succeeded());
    EXPECT_EQ(second.EndResult().outcome, Outcome::WriteError) << second.EndResult().Text();
}

INSTANTIATE_TEST_SUITE_P(Groups, InProcessBoxTest, ::testing::ValuesIn(kGroups),
                         [](const ::testing::TestParamInfo<GroupCase>& info) {
                             return std::string(info.param.name);
                         });

// The window's in-process box (newpellox --simulate on Windows) waits on timers of its own:
// there the port follows the machine's clock, and a late reply arrives as real time passes,
// though nobody pauses through the port, and never before its time.
TEST(SimulatedPortOnTheMachineClock, ALateReplyArrivesAsRealTimePassesAndNotBefore) {
    constexpr auto kLate = std::chrono::milliseconds(150);
    testing::InProcessBox far;
    sim::Fault late;
    late.kind = sim::Fault::Kind::Delay;
    late.pauseMs = static_cast<int>(kLate.count());
    far.box.AddFault(late);
    far.port.FollowMachineTime();
    ASSERT_TRUE(far.Open());
    const uint8_t probe[] = {0xAA, 0x00};

    ASSERT_EQ(far.port.Write(probe, 2), 2);
    std::this_thread::sleep_for(kLate + std::chrono::milliseconds(50));
    EXPECT_EQ(far.port.BytesWaiting(), 6);
    uint8_t reply[6] = {};
    EXPECT_EQ(far.port.Read(reply, 6), 6);

    // A wait through the port is a real one, up to the reply's arrival.
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(far.port.Write(probe, 2), 2);
    EXPECT_TRUE(far.port.WaitForInput(5'000'000));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, kLate);
    EXPECT_EQ(far.port.BytesWaiting(), 6);
}

}  // namespace
}  // namespace pellox
