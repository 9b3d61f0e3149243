// The operation monitor driven tick by tick: a fake timer, a stand-in operation and a bare
// pseudo-terminal whose far end plays the box's answers.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "app/application.h"
#include "operations/operation_monitor.h"
#include "support/raw_pty.h"
#include "support/sim_fixture.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

class FakeTimers final : public TimerService {
public:
    void Start(int id, int periodMs) override { armed[id] = periodMs; }
    void Stop(int id) override { armed.erase(id); }
    bool Armed() const { return armed.count(kMonitorTimerId) != 0; }
    std::map<int, int> armed;
};

// Records every message and whether timer 102 was still armed when it was shown.
class Messages final : public MessageSink {
public:
    explicit Messages(const FakeTimers& timers) : timers_(timers) {}
    Answer Show(const Message& m) override {
        shown.push_back(m);
        armedWhenShown.push_back(timers_.Armed());
        return Answer::Ok;
    }
    std::vector<Message> shown;
    std::vector<bool> armedWhenShown;

private:
    const FakeTimers& timers_;
};

class NoPause final : public Pauser {
public:
    void PauseMs(int) override { ++count; }
    int count = 0;
};

// Sends a 2-byte frame per step unless the test sets the outcome of the next steps.
class StubOperation final : public MonitoredOperation {
public:
    explicit StubOperation(Application& app) : app_(app) {}
    StepOutcome SendStep() override {
        ++sends;
        if (next) return *next;
        return app_.link.SendFrame(app_.link.StoreCommand(0x62)) ? StepOutcome::Sent()
                                                                 : StepOutcome::WriteFailed();
    }
    void AcknowledgeStep() override { ++acks; }
    std::optional<StepOutcome> next;
    int sends = 0;
    int acks = 0;

private:
    Application& app_;
};

const Bytes kAck{0x55, 0x06, 0x00, 0x00, 0x00, 0x00};

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(app.port.Open(pty.DevicePath(), CSerialPort::kBoxBitRate));
        for (uint8_t code = 0; code < 4; ++code) monitor.Attach(code, ops[code]);
    }
    void Start(uint8_t code) {
        app.operation.code = code;
        monitor.ShowOperationLayout();
        monitor.Arm();
    }
    void Answer(const Bytes& bytes) {
        const int before = app.port.BytesWaiting();
        pty.Send(bytes);
        ASSERT_TRUE(testing::WaitForQueued(app.port, before + static_cast<int>(bytes.size())));
    }
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) monitor.Tick(kMonitorTimerId);
    }

    testing::RawPty pty;
    FakeTimers timers;
    Messages messages{timers};
    NoPause pauser;
    Application app{messages, &pauser};
    OperationMonitor monitor{app, timers};
    StubOperation ops[4] = {StubOperation(app), StubOperation(app), StubOperation(app),
                            StubOperation(app)};
};

TEST_F(MonitorTest, OnlyArmedTicksOfTimer102WithAnOperationCodeDoAnything) {
    Tick();
    EXPECT_EQ(ops[0].sends, 0);
    app.operation.code = op::kConnect;
    monitor.Arm();
    EXPECT_FALSE(timers.Armed());
    Tick();
    Start(op::kWrite);
    monitor.Tick(kLoadingTimerId);
    monitor.Tick(0);
    EXPECT_EQ(ops[1].sends, 0);
    Tick();
    EXPECT_EQ(ops[1].sends, 1);
    EXPECT_EQ(pty.Receive(2), (Bytes{0xAA, 0x62}));
}

TEST_F(MonitorTest, EachOperationArmsItsPeriodAndReloadsItsBudgetAfterASentStep) {
    const struct {
        uint8_t code;
        int period;
        int32_t budget;
    } cases[] = {{op::kErase, 1, 200},
                 {op::kWrite, 1, 5000},
                 {op::kLoad, 10, 100},
                 {op::kFirmware, 10, 200}};
    for (const auto& c : cases) {
        app.operation.awaitingReply = 1;  // a starter's arming clears it
        Start(c.code);
        EXPECT_EQ(timers.armed[kMonitorTimerId], c.period);
        EXPECT_EQ(app.operation.awaitingReply, 0);
        Tick();
        EXPECT_EQ(app.operation.awaitingReply, 1);
        EXPECT_EQ(app.operation.timeoutCounter, c.budget);
        EXPECT_EQ(app.operation.expectedReplyLength, 6);
        pty.Receive(2);
    }
}

TEST_F(MonitorTest, AnAcknowledgementMovesOnAtTheFollowingTick) {
    Start(op::kErase);
    Tick();
    EXPECT_FALSE(monitor.AnswerWaiting());
    Answer(kAck);
    EXPECT_TRUE(monitor.AnswerWaiting());
    Tick();
    EXPECT_EQ(ops[0].acks, 1);
    EXPECT_EQ(ops[0].sends, 1);
    EXPECT_EQ(app.operation.awaitingReply, 0);
    EXPECT_FALSE(monitor.AnswerWaiting());
    Tick();
    EXPECT_EQ(ops[0].sends, 2);
    EXPECT_TRUE(messages.shown.empty());
}

// TickThrough sends the next step in the tick that took the answer; a tick that finds no
// answer sends nothing and counts against the budget as before.
TEST_F(MonitorTest, TickThroughSendsTheNextStepWithTheAnswer) {
    Start(op::kErase);
    monitor.TickThrough(kMonitorTimerId);
    EXPECT_EQ(ops[0].sends, 1);
    EXPECT_EQ(app.operation.awaitingReply, 1);
    const int32_t budget = app.operation.timeoutCounter;
    monitor.TickThrough(kMonitorTimerId);
    EXPECT_EQ(ops[0].sends, 1);
    EXPECT_EQ(app.operation.timeoutCounter, budget - 1);
    Answer(kAck);
    ASSERT_TRUE(monitor.AnswerWaiting());
    monitor.TickThrough(kMonitorTimerId);
    EXPECT_EQ(ops[0].acks, 1);
    EXPECT_EQ(ops[0].sends, 2);
    EXPECT_EQ(app.operation.awaitingReply, 1);
    EXPECT_EQ(app.operation.timeoutCounter, budget);
    monitor.TickThrough(kLoadingTimerId);
    EXPECT_EQ(ops[0].sends, 2);
}

TEST_F(MonitorTest, AnAnswerThatIsNotAnAcknowledgementEndsWithTheOperationsError) {
    const struct {
        uint8_t code;
        Bytes answer;
        const char* text;
    } cases[] = {
        {op::kErase, {0x55, 0x15, 0, 0, 0, 0}, "Erase error!"},
        {op::kWrite, {0x55, 0x62, 0, 0, 0, 0}, "Write error!"},
        {op::kWrite, {0x00, 0x06, 0, 0, 0, 0}, "Write error!"},  // the mark counts too
        {op::kLoad, {0x55, 0x00, 0, 0, 0, 0}, "Load error!"},
        {op::kFirmware, {0x55, 0x15, 0, 0, 0, 0}, "Frimware error!"},
    };
    for (const auto& c : cases) {
        messages.shown.clear();
        messages.armedWhenShown.clear();
        Start(c.code);
        Tick();
        pty.Receive(2);
        app.window.SetProgress(40);
        Answer(c.answer);
        Tick();
        EXPECT_FALSE(timers.Armed());
        ASSERT_EQ(messages.shown.size(), 1u) << c.text;
        EXPECT_EQ(messages.shown[0].text, c.text);
        EXPECT_EQ(messages.shown[0].caption, "ERROR");
        EXPECT_EQ(messages.shown[0].icon, Icon::None);
        EXPECT_FALSE(messages.armedWhenShown[0]);
        EXPECT_EQ(ops[c.code].acks, 0);
        EXPECT_FALSE(app.window.progress.visible);
        EXPECT_EQ(app.window.progressPosition, 0);
        EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Refused);
        Tick();  // the operation has ended
        EXPECT_EQ(messages.shown.size(), 1u);
    }
}

TEST_F(MonitorTest, NoAnswerTimesOutAfterTheBudgetOfTicks) {
    const struct {
        uint8_t code;
        int budget;
        bool barKept;
    } cases[] = {{op::kErase, 200, false},
                 {op::kWrite, 5000, false},
                 {op::kLoad, 100, true},
                 {op::kFirmware, 200, true}};
    for (const auto& c : cases) {
        messages.shown.clear();
        messages.armedWhenShown.clear();
        Start(c.code);
        Tick();
        pty.Receive(2);
        app.window.SetProgress(40);
        Tick(c.budget - 1);
        EXPECT_TRUE(timers.Armed());
        EXPECT_TRUE(messages.shown.empty());
        Tick();
        EXPECT_FALSE(timers.Armed());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Time out error!");
        EXPECT_EQ(messages.shown[0].caption, "ERROR");
        EXPECT_EQ(messages.shown[0].icon, Icon::Error);
        EXPECT_FALSE(messages.armedWhenShown[0]);
        EXPECT_EQ(app.window.progress.visible, c.barKept) << int(c.code);
        EXPECT_EQ(app.window.progressPosition, c.barKept ? 40 : 0);
        EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::TimedOut);
        // The window keeps the operation layout.
        EXPECT_FALSE(app.window.connect.visible);
        EXPECT_FALSE(app.window.load.enabled);
    }
}

TEST_F(MonitorTest, AnAnswerInPiecesIsTakenWholeAndTheTicksBeforeCountAsMisses) {
    Start(op::kWrite);
    Tick();
    Answer({0x55, 0x06, 0x00});
    Tick();
    EXPECT_EQ(app.operation.timeoutCounter, 4999);
    EXPECT_EQ(ops[1].acks, 0);
    Answer({0x00, 0x00});
    Tick();
    EXPECT_EQ(app.operation.timeoutCounter, 4998);
    EXPECT_EQ(ops[1].acks, 0);
    Answer({0x00});
    Tick();
    EXPECT_EQ(ops[1].acks, 1);
    EXPECT_EQ(app.port.BytesWaiting(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MonitorTest, AWholeAnswerBehindStrayBytesEndsTheOperation) {
    // Nothing resynchronises: the first six bytes queued are the answer.
    Start(op::kErase);
    Tick();
    Answer({0x00, 0x55, 0x06, 0x00, 0x00, 0x00, 0x00});
    Tick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Erase error!");
}

TEST_F(MonitorTest, AFrameNotWrittenInFullEndsWithProgrammerIsBroken) {
    Start(op::kErase);
    app.port.Close();
    Tick();
    EXPECT_FALSE(timers.Armed());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Programmer is broken");
    EXPECT_EQ(messages.shown[0].caption, "ERROR");
    EXPECT_EQ(messages.shown[0].icon, Icon::Error);
    EXPECT_FALSE(messages.armedWhenShown[0]);
    EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::WriteFailed);
}

TEST_F(MonitorTest, CompletionGivesTheWindowBackWithTheSuccessMessage) {
    const struct {
        uint8_t code;
        const char* text;
    } cases[] = {{op::kErase, "Erase successfully completed."},
                 {op::kWrite, "Write successfully completed."},
                 {op::kLoad, "Load successfully completed."},
                 {op::kFirmware, "Load successfully completed."}};
    for (const auto& c : cases) {
        for (bool connected : {true, false}) {
            messages.shown.clear();
            messages.armedWhenShown.clear();
            app.settings.TargetConnected = connected;
            app.window.write.enabled = false;  // as a disconnected window has it
            Start(c.code);
            app.operation.subStep = 3;
            app.operation.remainingFrames = 9;
            ops[c.code].next = StepOutcome::Finished();
            Tick();
            EXPECT_FALSE(timers.Armed());
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.text);
            EXPECT_EQ(messages.shown[0].caption, "INFO");
            EXPECT_EQ(messages.shown[0].icon, Icon::None);
            EXPECT_FALSE(messages.armedWhenShown[0]);
            EXPECT_EQ(app.operation.code, 0);
            EXPECT_EQ(app.operation.subStep, 0);
            EXPECT_EQ(app.operation.remainingFrames, 0);
            const WindowModel& w = app.window;
            EXPECT_FALSE(w.progress.visible);
            EXPECT_EQ(w.connect, (ControlState{true, true}));
            EXPECT_EQ(w.load, (ControlState{true, true}));
            EXPECT_EQ(w.write.enabled, connected);
            EXPECT_EQ(w.firmware, (ControlState{true, !connected}));
            EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Completed);
            ops[c.code].next.reset();
        }
    }
}

TEST_F(MonitorTest, AStepThatFailsOnItsOwnStopsTheTimerBeforeItsMessage) {
    Start(op::kLoad);
    ops[2].next = StepOutcome::Failed(Info("Target board connect is abnormal!"));
    Tick();
    EXPECT_FALSE(timers.Armed());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Target board connect is abnormal!");
    EXPECT_EQ(messages.shown[0].icon, Icon::Information);
    EXPECT_FALSE(messages.armedWhenShown[0]);
    EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Failed);
}

TEST_F(MonitorTest, TheEndPollLooksAtByteOneOnlyAndGivesUpAfter300Polls) {
    Answer({0x00, 0x06, 0x00, 0x00, 0x00, 0x00});
    EXPECT_TRUE(monitor.EndPoll());
    EXPECT_EQ(pauser.count, 1);
    pauser.count = 0;
    Answer({0x55, 0x15, 0x00, 0x00, 0x00, 0x00});
    EXPECT_FALSE(monitor.EndPoll());
    EXPECT_EQ(pauser.count, 300);
}

TEST(ConnectProgress, PositionIsStepTimes105OverTheTotal) {
    OperationState state;
    WindowModel window;
    state.connectTotal = 4;
    std::vector<int> positions;
    for (int i = 0; i < 5; ++i) {
        AdvanceConnectProgress(state, window);
        positions.push_back(window.progressPosition);
    }
    EXPECT_EQ(positions, (std::vector<int>{26, 52, 78, 105, 131}));
}

}  // namespace
}  // namespace pellox
