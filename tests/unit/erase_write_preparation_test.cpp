// The preparation of Erase and Write on the RX1xx-RX2xx and RX61x-RX64x groups, counted on
// a scripted line: 0xAA 0x0D polled pause first 800 times (Erase) or 500 times (Write) while
// the program and erase state has not been entered, 0xAA 0x11 read once after 100 ms, and
// the write start polled pause first 100 times. A preparation that fails ends the job with
// its message and arms no timer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "operations/block_selection.h"
#include "operations/box.h"
#include "operations/erase.h"
#include "operations/operation_monitor.h"
#include "operations/write.h"
#include "support/job_steps.h"
#include "support/recording_messages.h"
#include "support/scripted_line.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kAck{0x55, 0x06, 0x00, 0x00, 0x00, 0x00};
const char* const kAbnormal = "Target board connect is abnormal!";

enum class Op { Erase, Write };

TEST(EraseWritePreparation, BudgetsPausesMessagesAndTheTimer) {
    struct Case {
        const char* name;
        Op op;
        uint8_t stateEntered;
        int answered;  // replies queued in advance, in the order of the frames
        std::vector<uint8_t> frames;
        std::map<uint8_t, std::vector<int>> pauses;  // by the frame they follow
        const char* message;                         // nullptr: prepared, the timer armed
    } cases[] = {
        {"erase, 0x0D unanswered",
         Op::Erase,
         0,
         0,
         {0x0D},
         {{0x0D, std::vector<int>(800, 1)}},
         kAbnormal},
        {"erase, 0x11 unanswered",
         Op::Erase,
         0,
         1,
         {0x0D, 0x11},
         {{0x0D, {1}}, {0x11, {100}}},
         kAbnormal},
        {"erase, state entered, 0x11 unanswered",
         Op::Erase,
         1,
         0,
         {0x11},
         {{0x11, {100}}},
         kAbnormal},
        {"erase prepared", Op::Erase, 0, 2, {0x0D, 0x11}, {{0x0D, {1}}, {0x11, {100}}}, nullptr},
        {"write, 0x0D unanswered",
         Op::Write,
         0,
         0,
         {0x0D},
         {{0x0D, std::vector<int>(500, 1)}},
         kAbnormal},
        {"write, 0x0F unanswered",
         Op::Write,
         0,
         1,
         {0x0D, 0x0F},
         {{0x0D, {1}}, {0x0F, std::vector<int>(100, 1)}},
         kAbnormal},
        {"write, state entered, 0x0F unanswered",
         Op::Write,
         1,
         0,
         {0x0F},
         {{0x0F, std::vector<int>(100, 1)}},
         kAbnormal},
        {"write prepared", Op::Write, 0, 2, {0x0D, 0x0F}, {{0x0D, {1}}, {0x0F, {1}}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScriptedLine line;
        testing::FramePauser pauser{line};
        testing::RecordingMessages messages;
        testing::TellingListener listener{messages};
        Box app{pauser, line};
        testing::ArmedTicker ticker;
        OperationMonitor monitor{app, ticker};
        monitor.SetListener(&listener);
        SessionSettings& s = app.settings;
        s.TargetFamily = family::kRX;
        s.TargetGroup = group::kRX61x;
        s.TargetConnected = true;
        s.ProgramStateEntered = c.stateEntered;
        s.BlockUnit = 1;
        s.BlockCount = 1;
        s.BlockStart[0] = 0xFFFFC000;
        s.BlockEnd[0] = 0xFFFFFFFF;
        for (int i = 0; i < c.answered; ++i) line.Queue(kAck);

        // Block 0 ticked in the block dialog.
        BlockSelection selection(s);
        selection.SetChecked(0, true);
        testing::RecordingMessages sink;
        ASSERT_TRUE(selection.Accept(sink));
        EraseJob erase(app, selection.Blocks());
        WriteJob write(app, app.image);
        if (c.op == Op::Erase) {
            monitor.Run(erase);
        } else {
            // A file of one page, already read.
            app.image.PageCount = 1;
            app.image.LoadedPageCount = 1;
            app.image.PageList[0] = 0xFFFFFF00 / 256;
            monitor.Run(write);
        }

        EXPECT_EQ(line.Codes(), c.frames);
        for (const auto& [code, lengths] : c.pauses)
            EXPECT_EQ(pauser.After(code), lengths) << std::hex << int(code);
        EXPECT_EQ(pauser.pauses.size(), [&] {
            std::size_t n = 0;
            for (const auto& entry : c.pauses) n += entry.second.size();
            return n;
        }());
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.message);
            EXPECT_EQ(messages.shown[0].caption, "INFO");
            EXPECT_EQ(messages.shown[0].icon, Icon::Information);
            EXPECT_TRUE(!ticker.Armed());
            EXPECT_FALSE(monitor.Running());
        } else {
            EXPECT_TRUE(messages.shown.empty()) << messages.Last();
            EXPECT_TRUE(ticker.Armed());
            EXPECT_TRUE(monitor.Running());
        }
        // The state counts as entered once 0x0D has been answered.
        EXPECT_EQ(s.ProgramStateEntered, c.stateEntered == 1 || c.answered >= 1 ? 1 : 0);
    }
}

}  // namespace
}  // namespace pellox
