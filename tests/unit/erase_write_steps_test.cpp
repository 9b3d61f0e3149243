// The Erase and Write steps at their edges: counts that end at 0, targets without a
// frame, and ticks after the operation ended. The in-process port stands for the box's line.
#include <gtest/gtest.h>

#include <map>

#include "operations/box.h"
#include "operations/erase.h"
#include "operations/operation_monitor.h"
#include "operations/write.h"
#include "support/in_process_box.h"
#include "support/job_steps.h"
#include "support/recording_messages.h"

namespace pellox {
namespace {

class StepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(far.Open());
        monitor.SetListener(&listener);
    }
    void Tick() { monitor.Tick(kMonitorTimerId); }

    testing::InProcessBox far;
    testing::RecordingMessages messages;
    testing::TellingListener listener{messages};
    Box app{far.port.Pauses(), far.port};
    testing::ArmedTimers timers;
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
    EXPECT_TRUE(far.Received().empty());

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
    EXPECT_TRUE(far.Received().empty());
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
    EXPECT_EQ(far.Received(), (std::vector<uint8_t>{0xAA, 0x12, 0x01, 0x00, 0xFF, 0x01}));
}

}  // namespace
}  // namespace pellox
