// The Erase and Write steps at their edges: counts that end at 0, targets without a
// frame, and ticks after the operation ended. A bare pseudo-terminal stands for the box.
#include <gtest/gtest.h>

#include <map>

#include "operations/box.h"
#include "operations/erase.h"
#include "operations/operation_monitor.h"
#include "operations/write.h"
#include "support/job_steps.h"
#include "support/raw_pty.h"
#include "support/recording_messages.h"

namespace pellox {
namespace {

class Timers final : public TimerService {
public:
    void Start(int id, int) override { armed[id] = true; }
    void Stop(int id) override { armed.erase(id); }
    std::map<int, bool> armed;
};

class StepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(app.port.Open(pty.DevicePath(), CSerialPort::kBoxBitRate));
        monitor.SetListener(&listener);
    }
    void Tick() { monitor.Tick(kMonitorTimerId); }

    testing::RawPty pty;
    testing::RecordingMessages messages;
    testing::TellingListener listener{messages};
    Box app;
    Timers timers;
    OperationMonitor monitor{app, timers};
    testing::FromState<EraseJob> erase{app};
    testing::FromState<WriteJob> write{app};
};

TEST_F(StepsTest, CountsStayAtZeroAfterTheCompletionAndLaterTicksSendNothing) {
    app.operation.eraseRemaining = 0;
    monitor.Run(erase);
    Tick();
    EXPECT_EQ(messages.Last(), "Erase successfully completed.");
    EXPECT_EQ(app.operation.eraseRemaining, 0);
    Tick();
    Tick();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(pty.Receive(1, 50).empty());

    app.image.PageCount = 0;
    monitor.Run(write);
    Tick();
    EXPECT_EQ(messages.Last(), "Write successfully completed.");
    EXPECT_EQ(app.image.PageCount, 0);
}

TEST_F(StepsTest, ATargetWithoutAFrameEndsTheOperationWithItsErrorAndSendsNothing) {
    app.settings.TargetGroup = group::kNone;
    app.operation.eraseRemaining = 1;
    app.operation.eraseStepIndex = 0;
    monitor.Run(erase);
    Tick();
    EXPECT_FALSE(monitor.Running());
    EXPECT_EQ(messages.Last(), "Erase error!");
    EXPECT_FALSE(timers.armed.count(kMonitorTimerId));

    app.settings.TargetFamily = family::kRX;
    app.image.PageCount = 1;
    app.operation.pageIndex = 0;
    monitor.Run(write);
    Tick();
    EXPECT_EQ(messages.Last(), "Write error!");
    EXPECT_TRUE(pty.Receive(1, 50).empty());
}

// The end-marker step of a list of 2000 blocks reads no erase-list entry past the list.
TEST_F(StepsTest, TheEndMarkerAfterAFullListReadsNoEntryPastIt) {
    app.settings.TargetFamily = family::kRX;
    app.settings.TargetGroup = group::kRX61x;
    app.settings.BlockUnit = 1;
    app.operation.eraseRemaining = 1;  // the marker step only
    app.operation.eraseStepIndex = static_cast<uint16_t>(kMaxBlocks);
    app.operation.eraseStepTotal = static_cast<uint16_t>(kMaxBlocks);
    monitor.Run(erase);
    Tick();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(pty.Receive(6), (std::vector<uint8_t>{0xAA, 0x12, 0x01, 0x00, 0xFF, 0x01}));
}

}  // namespace
}  // namespace pellox
