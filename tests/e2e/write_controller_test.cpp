// The main window's path without the widgets: Connect, Erase, Write and Disconnect through
// the presenter that the window's buttons and timer call.
#include <chrono>
#include <fstream>
#include <iterator>

#include "app/main_presenter.h"
#include "erase_write_fixture.h"
#include "session/wizard_runner.h"

namespace pellox::testing {
namespace {

// The wizard ended with OK on an RL78 target without supply (no settling pause).
class RL78Wizard final : public WizardRunner {
public:
    bool Run(SessionSettings& s) override {
        ++runs;
        s.TargetFamily = family::kRL78;
        s.TargetGroup = group::kRL78;
        s.PowerOutput = kPowerOutputOff;
        s.InterfaceMode = kInterfaceSci;
        s.BitRate = 115200;
        return true;
    }
    int runs = 0;
};

class ControllerTest : public OperationFixture {
protected:
    void SetUp() override {
        wizardRunner = &wizard;
        OperationFixture::SetUp();
        controller = &Presenter();
    }
    void RunTicks() {
        ASSERT_TRUE(loop.Run(
            kMonitorTimerId, [this](int id) { controller->Tick(id); },
            [this] { return controller->Monitor().AnswerWaiting(); }, std::chrono::seconds(30)));
    }
    RL78Wizard wizard;
    MainPresenter* controller = nullptr;
};

TEST_F(ControllerTest, ConnectEraseWriteAndDisconnectAsTheButtonsDo) {
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });

    controller->Connect();
    ASSERT_EQ(box->settings.TargetConnected, 1) << messages.Last();
    EXPECT_EQ(Window().connectText, "Disconnect");
    EXPECT_EQ(box->settings.BlockCount, 260);

    ASSERT_TRUE(target->Preload(0x0C00, Bytes(0x400, 0x00)));
    ASSERT_TRUE(target->Preload(0x0800, Bytes(0x400, 0x00)));
    blocks.rows = {3};
    EXPECT_FALSE(controller->OperationRunning());
    controller->Erase();
    EXPECT_FALSE(Window().connect.visible);
    EXPECT_TRUE(controller->OperationRunning());  // the window may not end now
    RunTicks();
    EXPECT_FALSE(controller->OperationRunning());
    EXPECT_EQ(messages.Last(), "Erase successfully completed.");
    EXPECT_EQ(target->ReadFlash(0x0C00, 0x400), Bytes(0x400, 0xFF));
    EXPECT_EQ(target->ReadFlash(0x0800, 0x400), Bytes(0x400, 0x00));

    files.path = PELLOX_TEST_DATA_DIR "/image/objcopy_s1.mot";
    controller->Write();
    RunTicks();
    EXPECT_EQ(messages.Last(), "Write successfully completed.");
    std::ifstream in(PELLOX_TEST_DATA_DIR "/image/sample.bin", std::ios::binary);
    Bytes sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(target->ReadFlash(0x1080, sample.size()), sample);
    EXPECT_TRUE(Window().erase.enabled && Window().write.enabled);
    EXPECT_EQ(Window().connect, (ControlState{true, true}));

    // Ticks of other timers change nothing.
    const std::size_t frames = simulator->FramesReceived().size();
    controller->Tick(kLoadingTimerId);
    EXPECT_EQ(simulator->FramesReceived().size(), frames);

    controller->Connect();
    EXPECT_EQ(box->settings.TargetConnected, 0);
    EXPECT_EQ(Window().connectText, "Connect");
    EXPECT_EQ(simulator->FramesReceived().back().bytes, (Bytes{0xAA, 0x30, 0x01, 0x00, 0x00}));
    EXPECT_EQ(wizard.runs, 1);
}

// The box pulled out in the middle: the step ends with its message within its budget and
// no tick keeps running, so the window may be closed.
TEST_F(ControllerTest, ABoxPulledOutMidWriteEndsWithAMessage) {
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    controller->Connect();
    ASSERT_EQ(box->settings.TargetConnected, 1) << messages.Last();

    sim::Fault gone;
    gone.kind = sim::Fault::Kind::Unplug;
    gone.code = 0x62;
    gone.after = 4;
    simulator->AddFault(gone);
    files.path = PELLOX_TEST_DATA_DIR "/image/objcopy_s1.mot";
    const auto started = std::chrono::steady_clock::now();
    controller->Write();
    RunTicks();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(simulator->Unplugged());
    EXPECT_EQ(messages.Last(), "Time out error!");
    EXPECT_FALSE(controller->OperationRunning());
    EXPECT_LT(took, std::chrono::seconds(15));  // 5000 ticks of 1 ms, and no more
    EXPECT_FALSE(Window().connect.visible);     // a failed operation keeps its layout
}

TEST_F(ControllerTest, ABoxPulledOutMidConnectEndsWithAMessage) {
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    sim::Fault gone;
    gone.kind = sim::Fault::Kind::Unplug;
    gone.code = 0x60;
    simulator->AddFault(gone);
    const auto started = std::chrono::steady_clock::now();
    controller->Connect();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(simulator->Unplugged());
    EXPECT_EQ(box->settings.TargetConnected, 0);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "Target board connect is abnormal!");
    // Disconnect cannot reach the box any more and says so.
    controller->Connect();
    EXPECT_EQ(messages.Last(), "Programmer is broken");
    EXPECT_FALSE(controller->OperationRunning());
}

}  // namespace
}  // namespace pellox::testing
