// The operation monitor driven tick by tick: a fake timer, a stand-in operation and the
// in-process port, on whose far end the test plays the box's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>

#include "operations/box.h"
#include "operations/operation_monitor.h"
#include "support/in_process_box.h"
#include "support/job_steps.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

// Records how every job ended, as its message, and whether timer 102 was still armed when
// the listener heard of it.
class Messages final : public JobListener {
public:
    explicit Messages(const testing::ArmedTimers& timers) : timers_(timers) {}
    void JobEnded(Job& job) override {
        ended.push_back(&job);
        shown.push_back(MessageOf(job.EndResult()));
        armedWhenShown.push_back(timers_.Armed());
    }
    std::vector<Job*> ended;
    std::vector<Message> shown;
    std::vector<bool> armedWhenShown;

private:
    const testing::ArmedTimers& timers_;
};

class NoPause final : public Pauser {
public:
    void PauseMs(int) override { ++count; }
    int count = 0;
};

// A job of a given operation code that sends a 2-byte frame per step unless the test sets
// the outcome of the next steps.
class StubJob final : public Job {
public:
    StubJob(Box& box, uint8_t code) : Job(box), code_(code) {}
    uint8_t Code() const override { return code_; }
    const char* Name() const override { return "Stub"; }
    Result Start() override { return Outcome::Ok; }
    StepOutcome SendStep() override {
        ++sends;
        if (next) return *next;
        return box_.link.SendFrame(box_.link.StoreCommand(0x62)) ? StepOutcome::Sent()
                                                                 : StepOutcome::WriteFailed();
    }
    void AcknowledgeStep() override { ++acks; }
    JobProgress Progress() const override { return {static_cast<unsigned>(acks), 10u, acks * 15}; }
    std::string StoppedText() const override {
        return StoppedAfter("Stub", static_cast<unsigned>(acks), 10u, "steps", "that is all.");
    }
    std::optional<StepOutcome> next;
    int sends = 0;
    int acks = 0;

private:
    uint8_t code_;
};

const Bytes kAck{0x55, 0x06, 0x00, 0x00, 0x00, 0x00};

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(far.Open());
        monitor.SetListener(&messages);
    }
    void Start(uint8_t code) { monitor.Run(ops[code]); }
    void Answer(const Bytes& bytes) { far.port.Send(bytes); }
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) monitor.Tick(kMonitorTimerId);
    }

    testing::InProcessBox far;
    testing::ArmedTimers timers;
    Messages messages{timers};
    NoPause pauser;
    Box app{pauser, far.port};
    OperationMonitor monitor{app, timers};
    StubJob ops[4] = {StubJob(app, 0), StubJob(app, 1), StubJob(app, 2), StubJob(app, 3)};
};

TEST_F(MonitorTest, OnlyArmedTicksOfTimer102WithAnOperationCodeDoAnything) {
    Tick();
    EXPECT_EQ(ops[0].sends, 0);
    StubJob connect(app, op::kConnect);
    EXPECT_FALSE(monitor.Run(connect));
    EXPECT_FALSE(timers.Armed());
    Tick();
    EXPECT_EQ(connect.sends, 0);
    Start(op::kWrite);
    monitor.Tick(kLoadingTimerId);
    monitor.Tick(0);
    EXPECT_EQ(ops[1].sends, 0);
    Tick();
    EXPECT_EQ(ops[1].sends, 1);
    EXPECT_EQ(far.Received(), (Bytes{0xAA, 0x62}));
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
        far.Received();
        // Ended before the next case: stopped after its first step.
        ops[c.code].Cancel();
        Answer(kAck);
        monitor.TickThrough(kMonitorTimerId);
        ASSERT_FALSE(monitor.Running());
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
        const char* where;  // the message's informative text
    } cases[] = {
        {op::kErase,
         {0x55, 0x15, 0, 0, 0, 0},
         "Erase error!",
         "Stub step 1: the Pellox answered 55 15 00 00 00 00."},
        {op::kWrite,
         {0x55, 0x62, 0, 0, 0, 0},
         "Write error!",
         "Stub step 1: the Pellox answered 55 62 00 00 00 00."},
        {op::kWrite,
         {0x00, 0x06, 0, 0, 0, 0},
         "Write error!",  // the mark counts too
         "Stub step 1: the Pellox answered 00 06 00 00 00 00."},
        {op::kLoad,
         {0x55, 0x00, 0, 0, 0, 0},
         "Load error!",
         "Stub step 1: the Pellox answered 55 00 00 00 00 00."},
        {op::kFirmware,
         {0x55, 0x15, 0, 0, 0, 0},
         "Frimware error!",
         "Stub step 1: the Pellox answered 55 15 00 00 00 00."},
    };
    for (const auto& c : cases) {
        messages.shown.clear();
        messages.armedWhenShown.clear();
        Start(c.code);
        Tick();
        far.Received();
        Answer(c.answer);
        Tick();
        EXPECT_FALSE(timers.Armed());
        ASSERT_EQ(messages.shown.size(), 1u) << c.text;
        EXPECT_EQ(messages.shown[0].text, c.text);
        EXPECT_EQ(messages.shown[0].caption, "ERROR");
        EXPECT_EQ(messages.shown[0].icon, Icon::Error);
        EXPECT_EQ(messages.shown[0].informative.substr(0, std::strlen(c.where)), c.where);
        EXPECT_FALSE(messages.armedWhenShown[0]);
        EXPECT_EQ(ops[c.code].acks, 0);
        EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Refused);
        Tick();  // the operation has ended
        EXPECT_EQ(messages.shown.size(), 1u);
    }
}

TEST_F(MonitorTest, NoAnswerTimesOutAfterTheBudgetOfTicks) {
    const struct {
        uint8_t code;
        int budget;
    } cases[] = {{op::kErase, 200}, {op::kWrite, 5000}, {op::kLoad, 100}, {op::kFirmware, 200}};
    for (const auto& c : cases) {
        messages.shown.clear();
        messages.armedWhenShown.clear();
        Start(c.code);
        Tick();
        far.Received();
        Tick(c.budget - 1);
        EXPECT_TRUE(timers.Armed());
        EXPECT_TRUE(messages.shown.empty());
        Tick();
        EXPECT_FALSE(timers.Armed());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Time out error!");
        EXPECT_EQ(messages.shown[0].caption, "ERROR");
        EXPECT_EQ(messages.shown[0].icon, Icon::Error);
        EXPECT_NE(messages.shown[0].informative.find("the Pellox did not answer in time."),
                  std::string::npos)
            << messages.shown[0].informative;
        EXPECT_FALSE(messages.armedWhenShown[0]);
        EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::TimedOut);
    }
}

// A time-out tells what came of the answer.
TEST_F(MonitorTest, ATimeOutAfterPartOfTheAnswerNamesItsBytes) {
    Start(op::kWrite);
    Tick();
    Answer({0x55, 0x06, 0x00});
    Tick(5000);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Time out error!");
    EXPECT_NE(messages.shown[0].informative.find(
                  "Stub step 1: only 3 of its 6 answer bytes came: 55 06 00."),
              std::string::npos)
        << messages.shown[0].informative;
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

TEST_F(MonitorTest, CompletionEndsWithTheSuccessMessageAndClearsTheOperationState) {
    const struct {
        uint8_t code;
        const char* text;
    } cases[] = {{op::kErase, "Erase successfully completed."},
                 {op::kWrite, "Write successfully completed."},
                 {op::kLoad, "Load successfully completed."},
                 {op::kFirmware, "Firmware successfully updated."}};
    for (const auto& c : cases) {
        for (bool connected : {true, false}) {
            messages.shown.clear();
            messages.armedWhenShown.clear();
            app.settings.TargetConnected = connected;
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
            EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Completed);
            EXPECT_TRUE(ops[c.code].Succeeded());
            ops[c.code].next.reset();
        }
    }
}

TEST_F(MonitorTest, AStepThatFailsOnItsOwnStopsTheTimerBeforeItsMessage) {
    Start(op::kLoad);
    ops[2].next = StepOutcome::Failed(Outcome::ConnectAbnormal);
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
    EXPECT_TRUE(EndPoll(app.link));
    EXPECT_EQ(pauser.count, 1);
    pauser.count = 0;
    Answer({0x55, 0x15, 0x00, 0x00, 0x00, 0x00});
    EXPECT_FALSE(EndPoll(app.link));
    EXPECT_EQ(pauser.count, 300);
}

// A stop asked for while an answer is awaited lets that answer in, then nothing more goes
// out; one asked for between steps ends the job at the next tick. Either way the job ends
// Stopped, saying how far it got.
TEST_F(MonitorTest, AStopEndsTheJobAfterTheStepInFlight) {
    Start(op::kWrite);
    monitor.TickThrough(kMonitorTimerId);
    far.Received();
    ops[1].Cancel();
    EXPECT_TRUE(monitor.Running());
    Answer(kAck);
    monitor.TickThrough(kMonitorTimerId);
    EXPECT_EQ(ops[1].acks, 1);
    EXPECT_EQ(ops[1].sends, 1);
    EXPECT_FALSE(monitor.Running());
    EXPECT_FALSE(timers.Armed());
    EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Stopped);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Stub stopped after 1 of 10 steps: that is all.");
    EXPECT_EQ(messages.shown[0].caption, "WARNING");
    EXPECT_FALSE(ops[1].Succeeded());
    EXPECT_TRUE(far.Received().empty());

    // Asked before the run: kept, and the run ends at once with nothing of the job sent.
    messages.shown.clear();
    ops[0].Cancel();
    Start(op::kErase);
    EXPECT_FALSE(monitor.Running());
    EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Stopped);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Stub stopped before it began: nothing of it was sent.");
    // Asked between the start and the first step: the job ends at its first tick with
    // nothing sent. Each request is used up by the end it brought.
    Start(op::kErase);
    ops[0].Cancel();
    Tick();
    EXPECT_EQ(ops[0].sends, 0);
    EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Stopped);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(far.Received().empty());
}

// A stop while the box stays silent waits for the step's budget: the answer may still come,
// and the target must not be left between two exchanges it does not know of.
TEST_F(MonitorTest, AStopWhileTheBoxIsSilentEndsWithTheTimeOut) {
    Start(op::kErase);
    Tick();
    ops[0].Cancel();
    Tick(199);
    EXPECT_TRUE(monitor.Running());
    Tick();
    EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::TimedOut);
    EXPECT_EQ(messages.shown.back().text, "Time out error!");
}

TEST(ConnectProgress, PositionIsStepTimes105OverTheTotal) {
    OperationState state;
    state.connectTotal = 4;
    std::vector<int> positions;
    for (int i = 0; i < 5; ++i) positions.push_back(AdvanceConnectProgress(state));
    EXPECT_EQ(positions, (std::vector<int>{26, 52, 78, 105, 131}));
}

}  // namespace
}  // namespace pellox
