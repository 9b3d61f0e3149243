// The operation monitor driven tick by tick: a fake ticker, a stand-in job paced as each real
// job is, and the in-process port, on whose far end the test plays the box's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>

#include "firmware/firmware_update.h"
#include "operations/box.h"
#include "operations/erase.h"
#include "operations/load.h"
#include "operations/operation_monitor.h"
#include "operations/write.h"
#include "session/connect.h"
#include "support/in_process_box.h"
#include "support/job_steps.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

// Records how every job ended, as its message, and whether the ticker was still armed when
// the listener heard of it.
class Messages final : public JobListener {
public:
    explicit Messages(const testing::ArmedTicker& ticker) : ticker_(ticker) {}
    void JobEnded(Job& job) override {
        ended.push_back(&job);
        shown.push_back(MessageOf(job.EndResult()));
        armedWhenShown.push_back(ticker_.Armed());
    }
    std::vector<Job*> ended;
    std::vector<Message> shown;
    std::vector<bool> armedWhenShown;

private:
    const testing::ArmedTicker& ticker_;
};

class NoPause final : public Pauser {
public:
    void PauseMs(int) override { ++count; }
    int count = 0;
};

// A job paced as `pacing` says that sends a 2-byte frame per step unless the test sets the
// outcome of the next steps.
class StubJob final : public Job {
public:
    StubJob(Box& box, const JobPacing& pacing) : Job(box), pacing_(pacing) {}
    JobPacing Pacing() const override { return pacing_; }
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
    JobPacing pacing_;
};

// The stand-ins, one paced as each job: at these places in the test's array.
constexpr int kErase = 0;
constexpr int kWrite = 1;
constexpr int kLoad = 2;
constexpr int kFirmware = 3;

const Bytes kAck{0x55, 0x06, 0x00, 0x00, 0x00, 0x00};

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(far.Open());
        monitor.SetListener(&messages);
    }
    void Start(int which) { monitor.Run(ops[which]); }
    void Answer(const Bytes& bytes) { far.port.Send(bytes); }
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) monitor.Tick();
    }

    testing::InProcessBox far;
    testing::ArmedTicker ticker;
    Messages messages{ticker};
    NoPause pauser;
    Box app{pauser, far.port};
    OperationMonitor monitor{app, ticker};
    StubJob ops[4] = {StubJob(app, EraseJob(app, {}).Pacing()),
                      StubJob(app, WriteJob(app, app.image).Pacing()),
                      StubJob(app, LoadJob(app, app.image, app.settings).Pacing()),
                      StubJob(app, FirmwareUpdateJob(app, app.image).Pacing())};
};

TEST_F(MonitorTest, TicksDoNothingUntilAJobRunsAndAJobRunsOnlyAlone) {
    Tick();
    EXPECT_EQ(ops[kErase].sends, 0);
    EXPECT_FALSE(ticker.Armed());
    Start(kWrite);
    EXPECT_TRUE(ticker.Armed());
    EXPECT_FALSE(monitor.Run(ops[kErase]));  // another job runs
    Tick();
    EXPECT_EQ(ops[kWrite].sends, 1);
    EXPECT_EQ(ops[kErase].sends, 0);
    EXPECT_EQ(far.Received(), (Bytes{0xAA, 0x62}));
}

TEST_F(MonitorTest, EachOperationArmsItsPeriodAndReloadsItsBudgetAfterASentStep) {
    const struct {
        int code;
        int period;
        int32_t budget;
    } cases[] = {{kErase, 1, 200}, {kWrite, 1, 5000}, {kLoad, 10, 100}, {kFirmware, 10, 200}};
    for (const auto& c : cases) {
        Start(c.code);
        EXPECT_EQ(ticker.period, c.period);
        EXPECT_FALSE(monitor.AwaitingAnswer());
        Tick();
        EXPECT_TRUE(monitor.AwaitingAnswer());
        EXPECT_EQ(monitor.TicksLeft(), c.budget);
        far.Received();
        // Ended before the next case: stopped after its first step.
        ops[c.code].Cancel();
        Answer(kAck);
        monitor.TickThrough();
        ASSERT_FALSE(monitor.Running());
    }
}

TEST_F(MonitorTest, AnAcknowledgementMovesOnAtTheFollowingTick) {
    Start(kErase);
    Tick();
    EXPECT_FALSE(monitor.AnswerWaiting());
    Answer(kAck);
    EXPECT_TRUE(monitor.AnswerWaiting());
    Tick();
    EXPECT_EQ(ops[0].acks, 1);
    EXPECT_EQ(ops[0].sends, 1);
    EXPECT_FALSE(monitor.AwaitingAnswer());
    EXPECT_FALSE(monitor.AnswerWaiting());
    Tick();
    EXPECT_EQ(ops[0].sends, 2);
    EXPECT_TRUE(messages.shown.empty());
}

// TickThrough sends the next step in the tick that took the answer; a tick that finds no
// answer sends nothing and counts against the budget as before.
TEST_F(MonitorTest, TickThroughSendsTheNextStepWithTheAnswer) {
    Start(kErase);
    monitor.TickThrough();
    EXPECT_EQ(ops[0].sends, 1);
    EXPECT_TRUE(monitor.AwaitingAnswer());
    const int32_t budget = monitor.TicksLeft();
    monitor.TickThrough();
    EXPECT_EQ(ops[0].sends, 1);
    EXPECT_EQ(monitor.TicksLeft(), budget - 1);
    Answer(kAck);
    ASSERT_TRUE(monitor.AnswerWaiting());
    monitor.TickThrough();
    EXPECT_EQ(ops[0].acks, 1);
    EXPECT_EQ(ops[0].sends, 2);
    EXPECT_TRUE(monitor.AwaitingAnswer());
    EXPECT_EQ(monitor.TicksLeft(), budget);
}

TEST_F(MonitorTest, AnAnswerThatIsNotAnAcknowledgementEndsWithTheOperationsError) {
    const struct {
        int code;
        Bytes answer;
        const char* text;
        const char* where;  // the message's informative text
    } cases[] = {
        {kErase,
         {0x55, 0x15, 0, 0, 0, 0},
         "Erase error!",
         "Stub step 1: the Pellox answered 55 15 00 00 00 00."},
        {kWrite,
         {0x55, 0x62, 0, 0, 0, 0},
         "Write error!",
         "Stub step 1: the Pellox answered 55 62 00 00 00 00."},
        {kWrite,
         {0x00, 0x06, 0, 0, 0, 0},
         "Write error!",  // the mark counts too
         "Stub step 1: the Pellox answered 00 06 00 00 00 00."},
        {kLoad,
         {0x55, 0x00, 0, 0, 0, 0},
         "Load error!",
         "Stub step 1: the Pellox answered 55 00 00 00 00 00."},
        {kFirmware,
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
        EXPECT_FALSE(ticker.Armed());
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
        int code;
        int budget;
    } cases[] = {{kErase, 200}, {kWrite, 5000}, {kLoad, 100}, {kFirmware, 200}};
    for (const auto& c : cases) {
        messages.shown.clear();
        messages.armedWhenShown.clear();
        Start(c.code);
        Tick();
        far.Received();
        Tick(c.budget - 1);
        EXPECT_TRUE(ticker.Armed());
        EXPECT_TRUE(messages.shown.empty());
        Tick();
        EXPECT_FALSE(ticker.Armed());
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
    Start(kWrite);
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
    Start(kWrite);
    Tick();
    Answer({0x55, 0x06, 0x00});
    Tick();
    EXPECT_EQ(monitor.TicksLeft(), 4999);
    EXPECT_EQ(ops[1].acks, 0);
    Answer({0x00, 0x00});
    Tick();
    EXPECT_EQ(monitor.TicksLeft(), 4998);
    EXPECT_EQ(ops[1].acks, 0);
    Answer({0x00});
    Tick();
    EXPECT_EQ(ops[1].acks, 1);
    EXPECT_EQ(app.port.BytesWaiting(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MonitorTest, AWholeAnswerBehindStrayBytesEndsTheOperation) {
    // Nothing resynchronises: the first six bytes queued are the answer.
    Start(kErase);
    Tick();
    Answer({0x00, 0x55, 0x06, 0x00, 0x00, 0x00, 0x00});
    Tick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Erase error!");
}

TEST_F(MonitorTest, AFrameNotWrittenInFullEndsWithProgrammerIsBroken) {
    Start(kErase);
    app.port.Close();
    Tick();
    EXPECT_FALSE(ticker.Armed());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Programmer is broken");
    EXPECT_EQ(messages.shown[0].caption, "ERROR");
    EXPECT_EQ(messages.shown[0].icon, Icon::Error);
    EXPECT_FALSE(messages.armedWhenShown[0]);
    EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::WriteFailed);
}

TEST_F(MonitorTest, CompletionEndsWithTheSuccessMessage) {
    const struct {
        int code;
        const char* text;
    } cases[] = {{kErase, "Erase successfully completed."},
                 {kWrite, "Write successfully completed."},
                 {kLoad, "Load successfully completed."},
                 {kFirmware, "Firmware successfully updated."}};
    for (const auto& c : cases) {
        for (bool connected : {true, false}) {
            messages.shown.clear();
            messages.armedWhenShown.clear();
            app.settings.TargetConnected = connected;
            Start(c.code);
            ops[c.code].next = StepOutcome::Finished();
            Tick();
            EXPECT_FALSE(ticker.Armed());
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.text);
            EXPECT_EQ(messages.shown[0].caption, "INFO");
            EXPECT_EQ(messages.shown[0].icon, Icon::None);
            EXPECT_FALSE(messages.armedWhenShown[0]);
            EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Completed);
            EXPECT_TRUE(ops[c.code].Succeeded());
            ops[c.code].next.reset();
        }
    }
}

TEST_F(MonitorTest, AStepThatFailsOnItsOwnStopsTheTimerBeforeItsMessage) {
    Start(kLoad);
    ops[2].next = StepOutcome::Failed(Outcome::ConnectAbnormal);
    Tick();
    EXPECT_FALSE(ticker.Armed());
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
    Start(kWrite);
    monitor.TickThrough();
    far.Received();
    ops[1].Cancel();
    EXPECT_TRUE(monitor.Running());
    Answer(kAck);
    monitor.TickThrough();
    EXPECT_EQ(ops[1].acks, 1);
    EXPECT_EQ(ops[1].sends, 1);
    EXPECT_FALSE(monitor.Running());
    EXPECT_FALSE(ticker.Armed());
    EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Stopped);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Stub stopped after 1 of 10 steps: that is all.");
    EXPECT_EQ(messages.shown[0].caption, "WARNING");
    EXPECT_FALSE(ops[1].Succeeded());
    EXPECT_TRUE(far.Received().empty());

    // Asked before the run: kept, and the run ends at once with nothing of the job sent.
    messages.shown.clear();
    ops[0].Cancel();
    Start(kErase);
    EXPECT_FALSE(monitor.Running());
    EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Stopped);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Stub stopped before it began: nothing of it was sent.");
    // Asked between the start and the first step: the job ends at its first tick with
    // nothing sent. Each request is used up by the end it brought.
    Start(kErase);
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
    Start(kErase);
    Tick();
    ops[0].Cancel();
    Tick(199);
    EXPECT_TRUE(monitor.Running());
    Tick();
    EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::TimedOut);
    EXPECT_EQ(messages.shown.back().text, "Time out error!");
}

// Connect's bar: its own steps of the group's total (RL78: 4).
TEST_F(MonitorTest, ConnectProgressIsStepTimes105OverTheTotal) {
    struct Positions final : ConnectObserver {
        void Progressed(int position) override { seen.push_back(position); }
        std::vector<int> seen;
    } positions;
    app.settings.TargetGroup = group::kRL78;
    ConnectRun run(app, &positions);
    for (int i = 0; i < 5; ++i) run.AdvanceProgress();
    EXPECT_EQ(positions.seen, (std::vector<int>{26, 52, 78, 105, 131}));
}

}  // namespace
}  // namespace pellox
