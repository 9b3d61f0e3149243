// The Erase and Write steps at their edges: an empty list, targets without a frame, the end
// marker after the list, and ticks after the operation ended. The in-process port stands for
// the box's line.
#include <gtest/gtest.h>

#include "operations/box.h"
#include "operations/erase.h"
#include "operations/operation_monitor.h"
#include "operations/write.h"
#include "session/connect.h"
#include "session/discovery.h"
#include "session/wizard_choices.h"
#include "sim/target.h"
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
    void Tick() { monitor.Tick(); }
    // Ticks until the step in flight has its answer (the in-process box answers at once).
    void TickAnswered() {
        for (int i = 0; i < 10 && monitor.AwaitingAnswer(); ++i) Tick();
    }

    testing::InProcessBox far;
    testing::RecordingMessages messages;
    testing::TellingListener listener{messages};
    Box app{far.port.Pauses(), far.port};
    testing::ArmedTicker ticker;
    OperationMonitor monitor{app, ticker};
};

TEST_F(StepsTest, AnEmptyListCompletesAndLaterTicksSendNothing) {
    app.settings.TargetGroup = group::kRL78;
    EraseJob erase(app, {});
    ASSERT_TRUE(monitor.Run(erase));
    Tick();
    EXPECT_EQ(messages.Last(), "Erase successfully completed.");
    Tick();
    Tick();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(far.Received().empty());
    EXPECT_FALSE(ticker.Armed());
}

TEST_F(StepsTest, ATargetWithoutAFrameEndsTheOperationWithItsErrorAndSendsNothing) {
    app.settings.TargetGroup = group::kNone;
    EraseJob erase(app, {0});
    ASSERT_TRUE(monitor.Run(erase));
    Tick();
    EXPECT_FALSE(monitor.Running());
    EXPECT_EQ(messages.Last(), "Erase error!");
    EXPECT_FALSE(ticker.Armed());

    app.image.PageCount = 1;
    WriteJob write(app, app.image);
    ASSERT_TRUE(monitor.Run(write));
    Tick();
    EXPECT_EQ(messages.Last(), "Write error!");
    EXPECT_TRUE(far.Received().empty());
}

// The family's end marker is the step after the last block of the list.
TEST_F(StepsTest, TheEndMarkerFollowsTheLastBlock) {
    far.box.AddTarget(
        std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RX61x)));
    ASSERT_EQ(
        RunDiscovery(std::vector<std::string>{SimulatedPort::kDevice}, app.link, app.programmer),
        DiscoveryOutcome::Ready);
    WizardChoices choices;
    choices.group = group::kRX61x;
    ASSERT_EQ(ApplyWizardChoices(app.settings, choices).outcome, WizardOutcome::Accepted);
    ASSERT_EQ(Connect(app).result.outcome, Outcome::Ok);
    EraseJob erase(app, {1});
    ASSERT_TRUE(monitor.Run(erase));  // the erase start
    far.Received();
    Tick();
    EXPECT_EQ(far.Received(), (std::vector<uint8_t>{0xAA, 0x12, 0x01, 0x00, 0x01, 0x01}));
    TickAnswered();
    Tick();
    EXPECT_EQ(far.Received(), (std::vector<uint8_t>{0xAA, 0x12, 0x01, 0x00, 0xFF, 0x01}));
    TickAnswered();
    Tick();
    EXPECT_EQ(messages.Last(), "Erase successfully completed.");
    EXPECT_EQ(erase.Progress().done, 1u);
}

}  // namespace
}  // namespace pellox
