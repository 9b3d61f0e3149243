// Connect and Disconnect end to end: the core and the real SerialPort against the
// simulated box and its RL78 targets on a pseudo-terminal.
#include "session/connect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "session/wizard_runner.h"
#include "sim/target.h"
#include "support/sim_fixture.h"

namespace pellox {
namespace {

using sim::Bytes;

class ConnectTest : public testing::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        pauser.capMs = 60;  // the 500 ms supply pause costs little
        wizard.choices = {.group = group::kRL78, .power = 50, .mode = 0, .bitRate = 115200};
        Fresh();
    }
    // A window just started: its presenter made anew, its bar's positions recorded.
    void Fresh() {
        presenter.reset();
        RecordPositions();
    }
    // Puts a target on the box and opens the port; the window as discovery leaves it.
    void Target(sim::TargetConfig config) {
        SimFixture::Target(std::move(config));
        Window().load.enabled = true;
        Window().statusText = "Pellox is OK!";
    }
    ConnectOutcome Click() { return Presenter().ClickConnect(); }
    void ExpectConnectedWindow() {
        const WindowModel& w = Window();
        EXPECT_EQ(w.connectText, "Disconnect");
        EXPECT_TRUE(w.statusVisible);
        EXPECT_TRUE(w.erase.enabled);
        EXPECT_TRUE(w.write.enabled);
        EXPECT_FALSE(w.firmware.visible);
        EXPECT_FALSE(w.progress.visible);
        EXPECT_FALSE(w.progress.enabled);
        EXPECT_TRUE(box->settings.TargetConnected);
    }
};

sim::TargetConfig RL78(std::array<uint8_t, 3> device, uint32_t codeEnd, uint32_t dataEnd) {
    auto c = sim::TargetConfig::Default(sim::TargetKind::RL78);
    c.deviceCode = device;
    c.deviceName = "R5F1TEST01";
    c.codeFlashEnd = codeEnd;
    c.dataFlashEnd = dataEnd;
    return c;
}

// The box's terminal keeps the system's settings, as a freshly plugged device does; the
// signature's flash ends 0x113FF and 0xF13FF carry the bytes XON (0x11) and XOFF (0x13).
TEST_F(ConnectTest, ASignatureHoldingXonAndXoffBytesArrivesWhole) {
    Target(RL78({0x10, 0x00, 0x06}, 0x113FF, 0xF13FF));
    EXPECT_EQ(Click(), ConnectOutcome::Connected) << messages.Last();
    EXPECT_EQ(box->settings.DataFlashEnd, 0xF13FFu);
    EXPECT_NE(Window().statusText.find("Code Flash End Address:\t0x113FF\n"), std::string::npos);
    EXPECT_NE(Window().statusText.find("Data Flash End Address:\t0xF13FF\n"), std::string::npos);
}

TEST_F(ConnectTest, RL78WithTwoKbDeviceCodeAndDataFlash) {
    Target(RL78({0x10, 0x00, 0x0A}, 0x1FFFF, 0xF1FFF));
    wizard.choices->bitRate = 250000;
    EXPECT_EQ(Click(), ConnectOutcome::Connected);
    EXPECT_TRUE(messages.shown.empty()) << messages.Last();

    // The frames on the wire, byte for byte.
    EXPECT_EQ(Wire(), (std::vector<Bytes>{{0xAA, 0x30, 0x01, 0x00, 50},
                                          {0xAA, 0x01, 0x02, 0x00, 0x10, 0x00},
                                          {0xAA, 0x63, 0x02, 0x00, 0x09, 0xC4},
                                          {0xAA, 0x60}}));
    EXPECT_EQ(pauser.Count(500), 1);

    const SessionSettings& s = box->settings;
    EXPECT_EQ(s.BlockUnit, 2);
    ASSERT_EQ(s.BlockCount, 64 + 4);
    EXPECT_EQ(s.BlockStart[63], 0x1F800u);
    EXPECT_EQ(s.BlockEnd[63], 0x1FFFFu);
    EXPECT_EQ(s.BlockStart[64], 0xF1000u);
    EXPECT_EQ(s.BlockStart[67], 0xF1C00u);
    EXPECT_EQ(s.BlockEnd[67], 0xF1FFFu);
    EXPECT_EQ(s.DataFlashStart, 0xF1000u);
    EXPECT_EQ(s.DeviceName[0], 10);
    EXPECT_EQ(Window().statusText,
              "MCU Type: RL78_R5F1TEST01\n"
              "Code Flash Start Address:\t0x00000\n"
              "Code Flash End Address:\t0x1FFFF\n"
              "Data Flash Start Address:\t0xF1000\n"
              "Data Flash End Address:\t0xF1FFF\n");
    ExpectConnectedWindow();
    // Four steps of 105 / 4, the last after the finish.
    EXPECT_EQ(positions, (std::vector<int>{0, 26, 52, 78, 105, 131}));
}

TEST_F(ConnectTest, RL78OtherDeviceCodeWithoutDataFlash) {
    Target(RL78({0x10, 0x00, 0x06}, 0x1FFFF, 0));
    wizard.choices->mode = 1;
    wizard.choices->bitRate = 500000;
    ASSERT_EQ(Click(), ConnectOutcome::Connected);
    EXPECT_EQ(Wire()[1], (Bytes{0xAA, 0x01, 0x02, 0x00, 0x10, 0x01}));
    EXPECT_EQ(Wire()[2], (Bytes{0xAA, 0x63, 0x02, 0x00, 0x13, 0x88}));
    EXPECT_EQ(target->GetState().bitRate, 500000u);
    EXPECT_EQ(box->settings.BlockUnit, 1);
    ASSERT_EQ(box->settings.BlockCount, 128);
    EXPECT_EQ(box->settings.BlockEnd[127], 0x1FFFFu);
    EXPECT_EQ(Window().statusText,
              "MCU Type: RL78_R5F1TEST01\n"
              "Code Flash Start Address:\t0x00000\n"
              "Code Flash End Address:\t0x1FFFF\n"
              "Data FLash: None \n");
}

TEST_F(ConnectTest, RL78G10OneBlockOrNone) {
    struct Case {
        uint32_t codeEnd;
        uint16_t blocks;
        const char* info;
    } cases[] = {
        {0x3FF, 1,
         "MCU Type: RL78G10/80X\nCode Flash Start Address:\t0x000\nCode Flash End Address:\t0x3FF\n"
         "Data FLash: None \n"},
        {0x1FF, 0,
         "MCU Type: RL78G10/80X\nCode Flash Start Address:\t0x000\nCode Flash End Address:\t0x1FF\n"
         "Data FLash: None \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codeEnd);
        // A fresh box with this target.
        box->port.Close();
        pauser.StopWatching();
        simulator = std::make_unique<sim::PtySimulator>();
        ASSERT_TRUE(simulator->Start());
        pauser.Watch(*simulator);
        positions.clear();
        Fresh();
        auto config = sim::TargetConfig::Default(sim::TargetKind::RL78G10);
        config.codeFlashEnd = c.codeEnd;
        Target(config);
        wizard.choices->group = 0x11;
        wizard.choices->mode = 1;
        ASSERT_EQ(Click(), ConnectOutcome::Connected) << messages.Last();
        EXPECT_EQ(Wire(), (std::vector<Bytes>{{0xAA, 0x30, 0x01, 0x00, 50},
                                              {0xAA, 0x01, 0x02, 0x00, 0x11, 0x01},
                                              {0xAA, 0x60}}));
        EXPECT_EQ(box->settings.BlockCount, c.blocks);
        EXPECT_EQ(box->settings.DeviceName[0], 0);
        EXPECT_EQ(Window().statusText, c.info);
        ExpectConnectedWindow();
        // The signature step counts without moving the bar.
        EXPECT_EQ(positions, (std::vector<int>{0, 26, 52, 105}));
    }
}

TEST_F(ConnectTest, SupplyDoNotOutputSendsZeroAndSkipsThePause) {
    Target(RL78({0x10, 0x00, 0x06}, 0xFFF, 0));
    wizard.choices->power = 0;
    ASSERT_EQ(Click(), ConnectOutcome::Connected);
    EXPECT_EQ(Wire()[0], (Bytes{0xAA, 0x30, 0x01, 0x00, 0x00}));
    EXPECT_EQ(pauser.Count(500), 0);
    EXPECT_EQ(Window().statusText,
              "MCU Type: RL78_R5F1TEST01\nCode Flash Start Address:\t0x000\n"
              "Code Flash End Address:\t0xFFF\nData FLash: None \n");
}

// A step without a valid reply stops Connect with its message after its poll budget; the
// supply goes off at once and the window is as before the click, so the next click connects.
TEST_F(ConnectTest, FaultsStopAtTheStepWithItsMessageAndSwitchTheSupplyOff) {
    using K = sim::Fault::Kind;
    struct Case {
        uint8_t code;
        K kind;
        std::size_t framesSent;
        const char* message;
        int budget;
    } cases[] = {
        {0x30, K::NoAnswer, 1, "Target board connect error!", 100},
        {0x01, K::NoAnswer, 2, "Target board connect error!", 200},
        {0x63, K::WrongStatus, 3, "Target board connect error!", 200},
        {0x60, K::NoAnswer, 4, "Target board connect is abnormal!", 100},
        {0x60, K::Split, 4, "Target board connect is abnormal!", 100},
        {0x01, K::WrongStatus, 2, "Target board connect error!", 200},
    };
    Target(RL78({0x10, 0x00, 0x06}, 0x3FFFF, 0xF1FFF));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.code) << " " << int(c.kind));
        simulator->WithBox([&](sim::Box& box) {
            box.ClearFaults();
            sim::Fault f;
            f.kind = c.kind;
            f.code = c.code;
            f.cutAfter = 3;  // Split: the rest never comes
            box.AddFault(f);
            box.ClearLog();
        });
        messages.shown.clear();
        pauser.pauses.clear();
        box->settings.TargetConnected = false;
        const int runs = wizard.runs;

        ASSERT_EQ(Window().connectText, "Connect");
        EXPECT_EQ(Click(), ConnectOutcome::Failed);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(messages.shown[0].caption, "INFO");
        EXPECT_EQ(messages.shown[0].icon, Icon::Information);
        // The step's frames, then the supply switched off.
        const std::vector<Bytes> wire = Wire();
        ASSERT_EQ(wire.size(), c.framesSent + 1);
        EXPECT_EQ(wire.back(), (Bytes{0xAA, 0x30, 0x01, 0x00, 0x00}));
        int polls = pauser.Count(1);
        EXPECT_GE(polls, c.budget);
        EXPECT_LT(polls, c.budget + 60);
        // The window as before the click: "Connect", no bar, not connected.
        EXPECT_EQ(Window().connectText, "Connect");
        EXPECT_FALSE(Window().progress.visible);
        EXPECT_TRUE(Window().firmware.visible);
        EXPECT_FALSE(box->settings.TargetConnected);
        EXPECT_EQ(wizard.runs, runs + 1);
        simulator->WithBox([](sim::Box& box) {
            box.ClearFaults();
            box.ClearLog();
        });
        ASSERT_TRUE(simulator->WaitUntilQuiet(2000));  // late pieces go
    }
    // The next click connects, through the wizard.
    const int runs = wizard.runs;
    EXPECT_EQ(Click(), ConnectOutcome::Connected);
    EXPECT_EQ(wizard.runs, runs + 1);
}

TEST_F(ConnectTest, RL78G10GroupFramePollsLongerAndItsSignatureFailureIsAbnormal) {
    Target(sim::TargetConfig::Default(sim::TargetKind::RL78G10));
    wizard.choices->group = 0x11;
    wizard.choices->mode = 1;
    struct Case {
        uint8_t code;
        const char* message;
        int budget;
    } cases[] = {{0x01, "Target board connect error!", 500},
                 {0x60, "Target board connect is abnormal!", 100}};
    for (const auto& c : cases) {
        simulator->WithBox([&](sim::Box& box) {
            box.ClearFaults();
            sim::Fault f;
            f.code = c.code;
            box.AddFault(f);
        });
        messages.shown.clear();
        pauser.pauses.clear();
        Fresh();
        EXPECT_EQ(Click(), ConnectOutcome::Failed);
        EXPECT_EQ(messages.Last(), c.message);
        EXPECT_GE(pauser.Count(1), c.budget);
        EXPECT_LT(pauser.Count(1), c.budget + 60);
    }
}

TEST_F(ConnectTest, DisconnectForgetsTheSessionButKeepsTheChoicesAndTheFlashMap) {
    Target(RL78({0x10, 0x00, 0x0A}, 0x1FFFF, 0xF1FFF));
    wizard.choices->power = 33;
    wizard.choices->mode = 1;
    wizard.choices->bitRate = 500000;
    ASSERT_EQ(Click(), ConnectOutcome::Connected);
    SessionSettings& s = box->settings;
    s.ExternalClock = 12;
    s.IDCode.fill(0x5A);
    s.ForgetIDCode = 1;
    s.ProgramStateEntered = true;
    const SessionSettings before = s;
    simulator->ClearLog();

    ASSERT_EQ(Click(), ConnectOutcome::Disconnected);
    EXPECT_TRUE(messages.shown.empty()) << messages.Last();
    EXPECT_EQ(Wire(), (std::vector<Bytes>{{0xAA, 0x30, 0x01, 0x00, 0x00}}));
    EXPECT_EQ(simulator->WithBox([](sim::Box& box) { return box.PowerOutput(); }), 0);
    EXPECT_EQ(pauser.Count(50), 1);

    EXPECT_EQ(s.TargetGroup, 0);
    EXPECT_FALSE(s.TargetConnected);
    EXPECT_FALSE(s.ProgramStateEntered);
    EXPECT_EQ(s.ForgetIDCode, 0);
    // Kept: the wizard's defaults for the next run, and the last target's flash map.
    EXPECT_EQ(s.TargetFamily, before.TargetFamily);
    EXPECT_EQ(s.PowerOutput, 33);
    EXPECT_EQ(s.InterfaceMode, 1);
    EXPECT_EQ(s.BitRate, 500000u);
    EXPECT_EQ(s.ExternalClock, 12);
    EXPECT_EQ(s.IDCode, before.IDCode);
    EXPECT_EQ(s.BlockCount, before.BlockCount);
    EXPECT_EQ(s.BlockStart, before.BlockStart);
    EXPECT_EQ(s.CodeFlashEnd, before.CodeFlashEnd);
    EXPECT_EQ(s.DataFlashEnd, before.DataFlashEnd);
    EXPECT_EQ(s.DeviceName, before.DeviceName);

    const WindowModel& w = Window();
    EXPECT_EQ(w.connectText, "Connect");
    EXPECT_FALSE(w.statusVisible);
    EXPECT_FALSE(w.erase.enabled);
    EXPECT_FALSE(w.write.enabled);
    EXPECT_TRUE(w.load.enabled);
    EXPECT_TRUE(w.firmware.visible);
    EXPECT_FALSE(w.progress.visible);
    EXPECT_FALSE(w.progress.enabled);
}

TEST_F(ConnectTest, DisconnectWithoutAnAnswerStillDisconnects) {
    Target(RL78({0x10, 0x00, 0x06}, 0xFFFF, 0));
    ASSERT_EQ(Click(), ConnectOutcome::Connected);
    sim::Fault silent;
    silent.code = 0x30;
    simulator->AddFault(silent);
    EXPECT_EQ(Click(), ConnectOutcome::Disconnected);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Target board connect error!");
    EXPECT_EQ(messages.shown[0].caption, "INFO");
    EXPECT_EQ(Window().connectText, "Connect");
    EXPECT_FALSE(box->settings.TargetConnected);
}

TEST_F(ConnectTest, ShortWriteIsProgrammerIsBrokenForConnectAndDisconnect) {
    Target(RL78({0x10, 0x00, 0x06}, 0xFFFF, 0));
    box->port.Close();
    EXPECT_EQ(Click(), ConnectOutcome::Failed);
    // The supply frame that follows cannot be written either: still one message.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Programmer is broken");
    EXPECT_EQ(messages.shown[0].caption, "ERROR");
    EXPECT_EQ(messages.shown[0].icon, Icon::Error);
    EXPECT_EQ(Window().connectText, "Connect");
}

// What a click does follows what the session has sent, not the button's text: after a
// Connect that sent anything the next click switches the supply off; after a wizard left
// without OK it connects.
TEST_F(ConnectTest, TheSessionDecidesBetweenConnectAndDisconnect) {
    Target(RL78({0x10, 0x00, 0x06}, 0xFFFF, 0));
    Window().connectText = "Disconnect";  // whatever the button says
    wizard.ok = false;
    EXPECT_EQ(Click(), ConnectOutcome::NotStarted);
    EXPECT_TRUE(Wire().empty());
    wizard.ok = true;
    Window().connectText = "something else";
    EXPECT_EQ(Click(), ConnectOutcome::Connected);
    EXPECT_EQ(wizard.runs, 2);
    simulator->ClearLog();
    Window().connectText = "Connect";
    EXPECT_EQ(Click(), ConnectOutcome::Disconnected);
    EXPECT_EQ(Wire(), (std::vector<Bytes>{{0xAA, 0x30, 0x01, 0x00, 0x00}}));
    EXPECT_EQ(wizard.runs, 2);
}

TEST_F(ConnectTest, WizardWithoutOkSendsNothing) {
    Target(RL78({0x10, 0x00, 0x06}, 0xFFFF, 0));
    wizard.ok = false;
    EXPECT_EQ(Click(), ConnectOutcome::NotStarted);
    EXPECT_TRUE(Wire().empty());
    EXPECT_EQ(Window().connectText, "Connect");
    EXPECT_FALSE(Window().progress.visible);
}

// A group code outside the table has no sequence: after the supply frame it is refused
// with a message, and the supply goes off again.
TEST_F(ConnectTest, GroupsWithoutASequenceAreReportedAfterTheSupplyFrame) {
    Target(RL78({0x10, 0x00, 0x06}, 0xFFFF, 0));
    struct Case {
        uint8_t group;
        int firstPosition;  // 105 / the group's step total
    } cases[] = {{0x23, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.group));
        simulator->ClearLog();
        messages.shown.clear();
        Fresh();
        wizard.choices->group = c.group;
        wizard.choices->power = 33;
        EXPECT_EQ(Click(), ConnectOutcome::Failed);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "This target group is not supported yet!");
        EXPECT_EQ(messages.shown[0].caption, "INFO");
        EXPECT_EQ(Wire(), (std::vector<Bytes>{{0xAA, 0x30, 0x01, 0x00, 33},
                                              {0xAA, 0x30, 0x01, 0x00, 0x00}}));
        EXPECT_EQ(Window().progressPosition, c.firstPosition);
        EXPECT_EQ(Window().connectText, "Connect");
        EXPECT_FALSE(box->settings.TargetConnected);
    }
}

// A signature describing more blocks than the table holds (CodeFlashEnd 0xFFFFFF: 16384
// blocks) is refused; the table and the window keep their state.
TEST_F(ConnectTest, SignatureBeyondTheBlockTableIsRefused) {
    Target(RL78({0x10, 0x00, 0x06}, 0xFFFFFF, 0));
    box->settings.BlockCount = 3;
    EXPECT_EQ(Click(), ConnectOutcome::Failed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Target board connect is abnormal!");
    EXPECT_EQ(box->settings.BlockCount, 3);
    EXPECT_FALSE(box->settings.TargetConnected);
    EXPECT_EQ(Window().statusText, "Pellox is OK!");
    EXPECT_FALSE(Window().erase.enabled);
}

}  // namespace
}  // namespace pellox
