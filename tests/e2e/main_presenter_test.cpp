// The main window's path without the widgets: Connect, Erase, Write and Disconnect through
// the presenter that the window's buttons and timer call.
#include "app/main_presenter.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "erase_write_fixture.h"
#include "link/port_identity.h"
#include "link/serial_port.h"
#include "operations/operation_monitor.h"
#include "session/connect_rl78.h"
#include "session/wizard_runner.h"
#include "support/srecord_text.h"
#include "support/test_files.h"

namespace pellox::testing {
namespace {

class MainPresenterTest : public OperationFixture {
protected:
    void SetUp() override {
        // The wizard ends with OK on an RL78 target without supply (no settling pause).
        wizard.choices = ScriptedWizard::Choices{};
        OperationFixture::SetUp();
        presenter = &Presenter();
    }
    void RunTicks() {
        ASSERT_TRUE(loop.Run([this] { presenter->Tick(); },
                             [this] { return presenter->Monitor().AnswerWaiting(); },
                             std::chrono::seconds(30)));
    }
    MainPresenter* presenter = nullptr;
};

TEST_F(MainPresenterTest, ConnectEraseWriteAndDisconnectAsTheButtonsDo) {
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });

    presenter->Connect();
    ASSERT_TRUE(box->settings.TargetConnected) << messages.Last();
    EXPECT_EQ(Window().connectText, "Disconnect");
    EXPECT_EQ(box->settings.BlockCount, 260);

    ASSERT_TRUE(target->Preload(0x0C00, Bytes(0x400, 0x00)));
    ASSERT_TRUE(target->Preload(0x0800, Bytes(0x400, 0x00)));
    blocks.rows = {3};
    EXPECT_FALSE(presenter->OperationRunning());
    presenter->Erase();
    EXPECT_FALSE(Window().connect.visible);
    EXPECT_TRUE(presenter->OperationRunning());  // the window may not end now
    RunTicks();
    EXPECT_FALSE(presenter->OperationRunning());
    EXPECT_EQ(messages.Last(), "Erase successfully completed.");
    EXPECT_EQ(target->ReadFlash(0x0C00, 0x400), Bytes(0x400, 0xFF));
    EXPECT_EQ(target->ReadFlash(0x0800, 0x400), Bytes(0x400, 0x00));

    files.path = PELLOX_TEST_DATA_DIR "/image/objcopy_s1.mot";
    presenter->Write();
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(files.requests[0].purpose, FilePurpose::Write);
    RunTicks();
    EXPECT_EQ(messages.Last(), "Write successfully completed.");
    Bytes sample = testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    EXPECT_EQ(target->ReadFlash(0x1080, sample.size()), sample);
    EXPECT_TRUE(Window().erase.enabled && Window().write.enabled);
    EXPECT_EQ(Window().connect, (ControlState{true, true}));

    presenter->Connect();
    EXPECT_FALSE(box->settings.TargetConnected);
    EXPECT_EQ(Window().connectText, "Connect");
    EXPECT_EQ(simulator->FramesReceived().back().bytes, (Bytes{0xAA, 0x30, 0x01, 0x00, 0x00}));
    EXPECT_EQ(wizard.runs, 1);
}

// The box pulled out in the middle: the step ends with its message within its budget, no
// tick keeps running, and the window waits for a box (the session forgotten, Connect off)
// instead of offering a connection that is gone.
TEST_F(MainPresenterTest, ABoxPulledOutMidWriteEndsWithAMessage) {
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    presenter->Connect();
    ASSERT_TRUE(box->settings.TargetConnected) << messages.Last();

    sim::Fault gone;
    gone.kind = sim::Fault::Kind::Unplug;
    gone.code = 0x62;
    gone.after = 4;
    simulator->AddFault(gone);
    files.path = PELLOX_TEST_DATA_DIR "/image/objcopy_s1.mot";
    presenter->Write();
    RunTicks();
    EXPECT_TRUE(simulator->Unplugged());
    EXPECT_EQ(messages.Last(), "Time out error!");
    EXPECT_FALSE(presenter->OperationRunning());
    // The page's budget of ticks, and no more: a send and an acknowledgement tick for each of
    // the four pages before it, the fifth page's send tick and the budget.
    EXPECT_GE(loop.Ticks(), kWriteBudgetTicks);
    EXPECT_LE(loop.Ticks(), kWriteBudgetTicks + 2 * 4 + 2);
    EXPECT_TRUE(presenter->WaitingForBox());
    EXPECT_FALSE(box->settings.TargetConnected);
    EXPECT_FALSE(box->port.IsOpen());
    EXPECT_EQ(Window().connectText, "Connect");
    EXPECT_FALSE(Window().connect.enabled);
    EXPECT_FALSE(Window().write.enabled);
    EXPECT_FALSE(Window().stop.visible);
    EXPECT_EQ(Window().statusText, std::string("The Pellox went away.\n") + kWaitingForBoxText);
}

TEST_F(MainPresenterTest, ABoxPulledOutMidConnectEndsWithAMessage) {
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    sim::Fault gone;
    gone.kind = sim::Fault::Kind::Unplug;
    gone.code = 0x60;
    simulator->AddFault(gone);
    pauser.count = 0;
    presenter->Connect();
    EXPECT_TRUE(simulator->Unplugged());
    // The signature's budget of polls, and no more: the steps before it take their
    // acknowledgement at the first poll.
    EXPECT_GE(pauser.count, kRL78SignaturePolls);
    EXPECT_LE(pauser.count, kRL78SignaturePolls + 3);
    EXPECT_FALSE(box->settings.TargetConnected);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "Target board connect is abnormal!");
    // Disconnect cannot reach the box any more and says so.
    presenter->Connect();
    EXPECT_EQ(messages.Last(), "Programmer is broken");
    EXPECT_FALSE(presenter->OperationRunning());
}

// Stop in the window (the Stop button or Escape): the step in flight ends, the target is
// disconnected, the window gives its buttons back and says how far the Write got; the next
// Connect works.
TEST_F(MainPresenterTest, StopEndsAWriteAfterThePageInFlightAndDisconnects) {
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    presenter->Connect();
    ASSERT_TRUE(box->settings.TargetConnected) << messages.Last();
    const Bytes data = Pattern(64 * 1024, 9);  // 256 pages
    files.path = WriteTempFile("stop.mot", SRecords(0, data));
    presenter->Write();
    ASSERT_TRUE(presenter->OperationRunning());
    EXPECT_TRUE(Window().stop.visible);
    // Seven pages acknowledged, the eighth in flight when Stop is pressed.
    for (int page = 0; page < 7; ++page) {
        SendTick();
        ASSERT_TRUE(AnswerTick());
    }
    SendTick();
    presenter->Stop();
    ASSERT_TRUE(AnswerTick());
    SendTick();
    EXPECT_FALSE(presenter->OperationRunning());
    EXPECT_EQ(messages.Last(),
              "Write stopped after 8 of 256 pages: the target's flash is incomplete.");
    EXPECT_EQ(messages.shown.back().caption, "WARNING");
    EXPECT_EQ(Frames({0x62}).size(), 8u);
    EXPECT_EQ(simulator->FramesReceived().back().bytes, (Bytes{0xAA, 0x30, 0x01, 0x00, 0x00}));
    EXPECT_EQ(target->ReadFlash(0, 8 * 256), Bytes(data.begin(), data.begin() + 8 * 256));
    EXPECT_EQ(target->ReadFlash(8 * 256, 256), Bytes(256, 0xFF));
    // Disconnected, every button back, Stop gone.
    const WindowModel& w = Window();
    EXPECT_EQ(w.connectText, "Connect");
    EXPECT_EQ(w.connect, (ControlState{true, true}));
    EXPECT_FALSE(w.stop.visible);
    EXPECT_FALSE(w.progress.visible);
    EXPECT_TRUE(w.load.enabled);
    EXPECT_FALSE(box->settings.TargetConnected);

    presenter->Connect();
    EXPECT_TRUE(box->settings.TargetConnected) << messages.Last();
}

// Closing the window: with a target connected it is disconnected first; during an
// operation the user is asked, No leaves everything running, Yes stops the operation and
// the window closes once it has ended.
TEST_F(MainPresenterTest, ClosingTheWindowAsksDuringAnOperationAndDisconnects) {
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    int closes = 0;
    presenter->SetCloseHandler([&closes] { ++closes; });
    presenter->Connect();
    ASSERT_TRUE(box->settings.TargetConnected) << messages.Last();
    files.path = PELLOX_TEST_DATA_DIR "/image/objcopy_s1.mot";
    presenter->Write();
    ASSERT_TRUE(presenter->OperationRunning());
    SendTick();

    messages.answers = {Answer::No};
    EXPECT_FALSE(presenter->CloseRequested());
    EXPECT_EQ(messages.shown.back().text, "An operation is running.\nStop it and close NewPellox?");
    EXPECT_TRUE(messages.shown.back().yesNo);
    EXPECT_TRUE(messages.shown.back().defaultNo);
    EXPECT_TRUE(presenter->OperationRunning());
    ASSERT_TRUE(AnswerTick());
    SendTick();
    EXPECT_TRUE(presenter->OperationRunning());

    messages.answers = {Answer::Yes};
    EXPECT_FALSE(presenter->CloseRequested());  // not yet: the page in flight ends first
    EXPECT_EQ(closes, 0);
    const std::size_t shown = messages.shown.size();
    ASSERT_TRUE(AnswerTick());
    SendTick();
    EXPECT_FALSE(presenter->OperationRunning());
    EXPECT_EQ(closes, 1);
    // The window closes without a further message to click.
    EXPECT_EQ(messages.shown.size(), shown) << messages.Last();
    EXPECT_FALSE(box->settings.TargetConnected);
    EXPECT_EQ(simulator->FramesReceived().back().bytes, (Bytes{0xAA, 0x30, 0x01, 0x00, 0x00}));
    EXPECT_TRUE(presenter->CloseRequested());

    // Connected and idle: the window closes after Disconnect, without a question.
    presenter->Connect();
    ASSERT_TRUE(box->settings.TargetConnected);
    const std::size_t asked = messages.shown.size();
    EXPECT_TRUE(presenter->CloseRequested());
    EXPECT_EQ(messages.shown.size(), asked);
    EXPECT_FALSE(box->settings.TargetConnected);
    EXPECT_EQ(simulator->FramesReceived().back().bytes, (Bytes{0xAA, 0x30, 0x01, 0x00, 0x00}));
}

// Data outside the target's flash: the window names the ranges and asks before anything is
// sent, No being the default; No leaves the connected window as it was.
TEST_F(MainPresenterTest, AnImageOutsideTheFlashIsWrittenOnlyAfterAYes) {
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    presenter->Connect();
    ASSERT_TRUE(box->settings.TargetConnected) << messages.Last();
    simulator->ClearLog();
    files.path = WriteTempFile(
        "outside.mot", SRecords(0x0100, Pattern(16, 1)) + SRecords(0x50000, Pattern(16, 2)));
    messages.answers = {Answer::No};
    presenter->Write();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "The image has data outside the target's flash: 0x00050000-0x000503FF\n"
              "Write it anyway?");
    EXPECT_TRUE(messages.shown[0].yesNo && messages.shown[0].defaultNo);
    EXPECT_FALSE(presenter->OperationRunning());
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(Window().connect.visible && Window().write.enabled);

    messages.answers = {Answer::Yes};
    presenter->Write();
    EXPECT_TRUE(presenter->OperationRunning());
    RunTicks();
    EXPECT_FALSE(Frames({0x62}).empty());

    // Many ranges: the first eight in the question, all of them behind its details.
    std::string records = SRecords(0x0100, Pattern(16, 1));
    for (uint32_t i = 0; i < 12; ++i) records += SRecords(0x50000 + i * 0x1000, Pattern(16, 2));
    files.path = WriteTempFile("outside_many.mot", records);
    messages.shown.clear();
    messages.answers = {Answer::No};
    presenter->Write();
    ASSERT_EQ(messages.shown.size(), 1u);
    const Message& many = messages.shown[0];
    EXPECT_NE(many.text.find("0x00057000-0x000573FF and 4 more\nWrite it anyway?"),
              std::string::npos)
        << many.text;
    EXPECT_EQ(many.text.find("0x00058000"), std::string::npos) << many.text;
    EXPECT_EQ(std::count(many.details.begin(), many.details.end(), '\n'), 12);
    EXPECT_NE(many.details.find("0x0005B000-0x0005B3FF"), std::string::npos) << many.details;
}

// A file dropped on the window: refused without a connected target or with more than one
// file; with a target, asked first, then written as the file dialog's choice would be.
TEST_F(MainPresenterTest, ADroppedImageIsWrittenAfterAQuestion) {
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    const Bytes data = Pattern(600, 4);
    const std::string path = WriteTempFile("dropped.mot", SRecords(0x1000, data));

    presenter->DropFiles({path});
    EXPECT_EQ(messages.Last(),
              "Connect a target first: an image file dropped on the window is written to it.");
    presenter->Connect();
    ASSERT_TRUE(box->settings.TargetConnected) << messages.Last();
    simulator->ClearLog();
    presenter->DropFiles({path, path});
    EXPECT_EQ(messages.Last(), "Drop one image file at a time.");
    presenter->DropFiles({""});  // something that is no local file
    EXPECT_EQ(messages.Last(), "Drop one image file at a time.");

    messages.answers = {Answer::No};
    presenter->DropFiles({path});
    EXPECT_TRUE(messages.shown.back().yesNo);
    EXPECT_NE(messages.Last().find("Write pellox_"), std::string::npos);
    EXPECT_NE(messages.Last().find("dropped.mot to the target?"), std::string::npos);
    EXPECT_FALSE(presenter->OperationRunning());
    EXPECT_TRUE(Frames().empty());

    messages.answers = {Answer::Yes};
    presenter->DropFiles({path});
    ASSERT_TRUE(presenter->OperationRunning()) << messages.Last();
    RunTicks();
    EXPECT_EQ(messages.Last(), "Write successfully completed.");
    EXPECT_EQ(target->ReadFlash(0x1000, data.size()), data);
}

// No box at the start: the window waits for one and finds it when its port appears; a box
// that goes away while the window is idle leaves a window that waits again.
TEST_F(MainPresenterTest, ABoxPluggedInLaterIsFoundAndOneThatGoesAwayIsWaitedFor) {
    box->port.Close();
    std::optional<std::vector<std::string>> listed = std::vector<std::string>{};
    presenter->SetPortLister([&listed] { return listed; });
    presenter->Discover(listed);
    EXPECT_TRUE(presenter->WaitingForBox());
    EXPECT_EQ(messages.Last(), "Can not find Pellox!");
    EXPECT_EQ(Window().statusText, std::string("Can not find Pellox!\n") + kWaitingForBoxText);
    EXPECT_FALSE(Window().connect.enabled);

    messages.shown.clear();
    presenter->WatchPorts();  // nothing new: nothing tried, nothing said
    EXPECT_TRUE(messages.shown.empty());
    listed = std::vector<std::string>{simulator->DevicePath()};
    presenter->WatchPorts();
    EXPECT_FALSE(presenter->WaitingForBox());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Pellox is OK!"});
    EXPECT_TRUE(Window().connect.enabled);
    EXPECT_TRUE(Window().load.enabled);
    EXPECT_TRUE(box->port.IsOpen());

    presenter->WatchPorts();  // idle with the box there: nothing changes
    EXPECT_FALSE(presenter->WaitingForBox());
    simulator->Unplug();
    presenter->WatchPorts();
    EXPECT_TRUE(presenter->WaitingForBox());
    EXPECT_EQ(Window().statusText, std::string("The Pellox went away.\n") + kWaitingForBoxText);
    EXPECT_FALSE(Window().connect.enabled);
    EXPECT_FALSE(Window().load.enabled);
}

// The box behind the --port path: gone, then a new one behind the same path (a box plugged
// in again under its name; pellox-sim --link PATH started again). The path is listed all
// along, and the window tries it once another device stands behind it.
TEST_F(MainPresenterTest, ABoxBackBehindTheSamePathIsFound) {
    const std::string path = ::testing::TempDir() + "pellox_box_" + std::to_string(::getpid());
    ASSERT_TRUE(simulator->LinkDevice(path));
    box->port.Close();
    const std::optional<std::vector<std::string>> listed = std::vector<std::string>{path};
    presenter->SetPortLister([&listed] { return listed; });
    presenter->SetPortIdentity(PortIdentity);
    presenter->Discover(listed);
    ASSERT_FALSE(presenter->WaitingForBox()) << messages.Last();

    simulator->Unplug();
    presenter->WatchPorts();
    ASSERT_TRUE(presenter->WaitingForBox());
    presenter->WatchPorts();  // the same device behind the path: nothing tried
    EXPECT_TRUE(presenter->WaitingForBox());

    sim::PtySimulator again;
    ASSERT_TRUE(again.Start());
    ASSERT_TRUE(again.LinkDevice(path));
    messages.shown.clear();
    presenter->WatchPorts();
    EXPECT_FALSE(presenter->WaitingForBox());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Pellox is OK!"});
    EXPECT_EQ(box->port.Device(), path);
    box->port.Close();
    std::remove(path.c_str());
}

// Several boxes on pseudo-terminals: the first with the target, the system telling the USB
// serial numbers of the first two (none of the third, as of a pseudo-terminal).
class SeveralBoxesTest : public MainPresenterTest {
protected:
    void SetUp() override {
        MainPresenterTest::SetUp();
        ASSERT_TRUE(second.Start());
        ASSERT_TRUE(third.Start());
        pauser.Watch(second);
        pauser.Watch(third);
        box->port.Close();
        target =
            std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
        simulator->WithBox([this](sim::Box& b) { b.AddTarget(target); });
        first = simulator->DevicePath();
        firstLabel = first + " (serial 5A3F01)";
        secondLabel = second.DevicePath() + " (serial 5A3F02)";
        presenter->SetPortLister([this] { return listed; });
        presenter->SetSerialNumbers([this](const std::string& device) {
            if (device == first) return std::string("5A3F01");
            if (device == second.DevicePath()) return std::string("5A3F02");
            return std::string();
        });
    }
    // True when another port can have `device`: nobody holds it open.
    static bool Free(const std::string& device) {
        SerialPort port;
        return port.Open(device, Port::kBoxBitRate) && port.Close();
    }

    sim::PtySimulator second, third;
    std::string first, firstLabel, secondLabel;
    std::optional<std::vector<std::string>> listed;
};

// Both boxes found, the first in use and named; with a target connected no other is taken
// and no port probed; once disconnected the other box is taken with its discovery message,
// and the watch follows the ports: a third box added, boxes gone removed, and with one box
// left the window is as it always was.
TEST_F(SeveralBoxesTest, TheWindowNamesTheBoxInUseAndTakesAnother) {
    listed = std::vector<std::string>{first, second.DevicePath()};
    EXPECT_EQ(presenter->Discover(listed), DiscoveryOutcome::Ready);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Pellox is OK!"});
    EXPECT_EQ(box->port.Device(), first);
    EXPECT_EQ(presenter->BoxesFound(), *listed);
    EXPECT_EQ(Window().boxes, (std::vector<BoxEntry>{{firstLabel, true}, {secondLabel, false}}));
    EXPECT_EQ(Window().title, "NewPellox - " + firstLabel);
    EXPECT_EQ(Window().statusText, "Pellox in use: " + firstLabel);
    EXPECT_FALSE(second.FramesReceived().empty());  // probed, and closed again
    EXPECT_TRUE(Free(second.DevicePath()));

    presenter->Connect();
    ASSERT_TRUE(box->settings.TargetConnected) << messages.Last();
    EXPECT_EQ(Window().title, "NewPellox - " + firstLabel);
    EXPECT_FALSE(Window().boxChoiceEnabled);
    EXPECT_EQ(presenter->WhyDisabled(WindowControl::BoxChoice), "Disconnect the target first.");
    second.ClearLog();
    listed->push_back(third.DevicePath());
    presenter->ChooseBox(1);
    presenter->WatchPorts();
    EXPECT_EQ(box->port.Device(), first);
    EXPECT_TRUE(box->settings.TargetConnected);
    EXPECT_TRUE(second.FramesReceived().empty());
    EXPECT_TRUE(third.FramesReceived().empty());
    EXPECT_EQ(Window().boxes.size(), 2u);

    presenter->Connect();  // Disconnect: the watch sees the third box now
    EXPECT_TRUE(Window().boxChoiceEnabled);
    EXPECT_EQ(presenter->WhyDisabled(WindowControl::BoxChoice), "");
    presenter->WatchPorts();
    EXPECT_EQ(Window().boxes,
              (std::vector<BoxEntry>{
                  {firstLabel, true}, {secondLabel, false}, {third.DevicePath(), false}}));

    messages.shown.clear();
    presenter->ChooseBox(1);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Pellox is OK!"});
    EXPECT_EQ(box->port.Device(), second.DevicePath());
    EXPECT_TRUE(Free(first));
    EXPECT_TRUE(Window().load.enabled && Window().connect.enabled);
    EXPECT_EQ(Window().title, "NewPellox - " + secondLabel);
    EXPECT_EQ(Window().statusText, "Pellox in use: " + secondLabel);
    EXPECT_EQ(Window().boxes[1], (BoxEntry{secondLabel, true}));
    EXPECT_FALSE(Window().boxes[0].current);

    listed = std::vector<std::string>{first, second.DevicePath()};
    presenter->WatchPorts();
    EXPECT_EQ(presenter->BoxesFound(), *listed);
    listed = std::vector<std::string>{second.DevicePath()};
    presenter->WatchPorts();
    EXPECT_TRUE(Window().boxes.empty());
    EXPECT_EQ(Window().title, "NewPellox");
    EXPECT_EQ(Window().statusText, "");
    EXPECT_EQ(messages.shown.size(), 1u);
}

// The box in use pulled out: the window waits as with one box, and offers the box still
// there; taking it needs no restart of the program.
TEST_F(SeveralBoxesTest, TheBoxInUseGoneLeavesTheOtherToTake) {
    listed = std::vector<std::string>{first, second.DevicePath()};
    ASSERT_EQ(presenter->Discover(listed), DiscoveryOutcome::Ready);
    simulator->Unplug();
    presenter->WatchPorts();
    EXPECT_TRUE(presenter->WaitingForBox());
    EXPECT_EQ(Window().statusText, std::string("The Pellox went away.\n") + kWaitingForBoxText);
    EXPECT_EQ(Window().title, "NewPellox");
    EXPECT_EQ(Window().boxes, (std::vector<BoxEntry>{{secondLabel, false}}));
    EXPECT_TRUE(Window().boxChoiceEnabled);

    messages.shown.clear();
    presenter->ChooseBox(0);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Pellox is OK!"});
    EXPECT_FALSE(presenter->WaitingForBox());
    EXPECT_EQ(box->port.Device(), second.DevicePath());
    EXPECT_TRUE(Window().boxes.empty());  // one box: nothing to choose
    EXPECT_TRUE(Window().connect.enabled);
}

}  // namespace
}  // namespace pellox::testing
