#include <gtest/gtest.h>

#include "core/clock.h"
#include "link/exchange.h"
#include "sim/box.h"
#include "support/sim_fixture.h"

namespace pellox {
namespace {

// Sleeps like the real pauses and counts them.
class CountingPauser final : public Pauser {
public:
    void PauseMs(int ms) override {
        ++count;
        real.PauseMs(ms);
    }
    int count = 0;
    SleepPauser real;
};

// A target that answers the load start frame with an acknowledgement and 0x0B with a
// variable reply: 9 data bytes and a closing byte.
class StartTarget final : public sim::TargetModel {
public:
    std::optional<std::size_t> FrameLength(uint8_t code, uint16_t) const override {
        return code == 0x20 || code == 0x0B ? std::optional<std::size_t>(2) : std::nullopt;
    }
    std::optional<sim::Bytes> Handle(const sim::Frame& f) override {
        if (f.code == 0x0B) {
            sim::Bytes reply = sim::MakeReply(0x0B, {1, 2, 3, 4, 5, 6, 7, 8, 9});
            reply.push_back(0xEE);  // closing byte
            return reply;
        }
        return sim::Ack();
    }
    bool Connect(uint8_t group, uint8_t) override { return group == 0x10; }
};

class ExchangeTest : public testing::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        OpenPort();
        link = std::make_unique<Link>(app->port, pauser);
    }
    int Supply(uint8_t code) {
        const uint8_t payload[] = {code};
        return link->StoreCommand(cmd::kTargetPower, 1, payload);
    }
    CountingPauser pauser;
    std::unique_ptr<Link> link;
};

TEST_F(ExchangeTest, PolledExchangeAcceptsAWholeReplyWithTheStatus) {
    PollSpec waitFor{6, kStatusDone, 100, PollOrder::PauseFirst, {}};
    EXPECT_EQ(link->PolledExchange(Supply(50), waitFor), ExchangeResult::Ok);
    EXPECT_EQ(link->Buffer()[0], 0x55);
    auto frames = simulator->FramesReceived();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, (sim::Bytes{0xAA, 0x30, 0x01, 0x00, 50}));
}

TEST_F(ExchangeTest, ReplyArrivingInPiecesIsNeverAccepted) {
    sim::Fault split;
    split.kind = sim::Fault::Kind::Split;
    split.pauseMs = 30;
    simulator->AddFault(split);
    PollSpec waitFor{6, kStatusDone, 100, PollOrder::PauseFirst, {}};
    EXPECT_EQ(link->PolledExchange(Supply(50), waitFor), ExchangeResult::NoReply);
    EXPECT_EQ(pauser.count, 100);
}

TEST_F(ExchangeTest, WrongStatusKeepsPollingToTheEndOfTheBudget) {
    sim::Fault wrong;
    wrong.kind = sim::Fault::Kind::WrongStatus;
    simulator->AddFault(wrong);
    PollSpec waitFor{6, kStatusDone, 50, PollOrder::PauseFirst, {}};
    EXPECT_EQ(link->PolledExchange(Supply(0), waitFor), ExchangeResult::NoReply);
    EXPECT_EQ(pauser.count, 50);
}

TEST_F(ExchangeTest, AbortStatusEndsThePollsAtOnce) {
    sim::Fault wrong;
    wrong.kind = sim::Fault::Kind::WrongStatus;
    wrong.status = 0x00;
    simulator->AddFault(wrong);
    PollSpec waitFor{6, kStatusDone, 500, PollOrder::PauseFirst, uint8_t{0x00}};
    EXPECT_EQ(link->PolledExchange(Supply(0), waitFor), ExchangeResult::Refused);
    EXPECT_LT(pauser.count, 500);
}

TEST_F(ExchangeTest, ReadFirstOrderTakesAQueuedReplyWithoutPausing) {
    for (PollOrder order : {PollOrder::ReadFirst, PollOrder::PauseFirst}) {
        ASSERT_TRUE(link->SendFrame(Supply(33)));
        ASSERT_TRUE(testing::WaitForQueued(app->port, 6));
        pauser.count = 0;
        EXPECT_EQ(link->Poll({6, kStatusDone, 10, order, {}}), ExchangeResult::Ok);
        EXPECT_EQ(pauser.count, order == PollOrder::ReadFirst ? 0 : 1);
    }
    // Without a reply both orders spend the whole budget.
    for (PollOrder order : {PollOrder::ReadFirst, PollOrder::PauseFirst}) {
        pauser.count = 0;
        EXPECT_EQ(link->Poll({6, kStatusDone, 10, order, {}}), ExchangeResult::NoReply);
        EXPECT_EQ(pauser.count, 10);
    }
}

TEST_F(ExchangeTest, DelayedExchangeReadsOnceAfterThePause) {
    EXPECT_EQ(link->DelayedExchange(Supply(0), 50, 6, kStatusDone), ExchangeResult::Ok);
    sim::Fault slow;
    slow.kind = sim::Fault::Kind::Delay;
    slow.pauseMs = 150;
    simulator->AddFault(slow);
    EXPECT_EQ(link->DelayedExchange(Supply(0), 50, 6, kStatusDone), ExchangeResult::NoReply);
}

TEST_F(ExchangeTest, RetriedStartSendsAgainAfterEachSpentBudgetAndGivesUpAfterFiveTries) {
    // No target answers 0x20 here: five frames, then failure.
    EXPECT_EQ(link->RetriedStart(cmd::kLoadStart), ExchangeResult::NoReply);
    auto frames = simulator->FramesReceived();
    ASSERT_EQ(frames.size(), 5u);
    for (const auto& f : frames) EXPECT_EQ(f.bytes, (sim::Bytes{0xAA, 0x20}));
    EXPECT_EQ(pauser.count, 5 * 500);
}

TEST_F(ExchangeTest, RetriedStartSucceedsOnALaterTry) {
    simulator->WithBox([](sim::Box& box) {
        box.AddTarget(std::make_shared<StartTarget>());
        sim::Fault silent;
        silent.code = 0x20;
        silent.times = 2;
        box.AddFault(silent);
        return 0;
    });
    const uint8_t group[] = {0x10, 0x00};
    ASSERT_EQ(link->PolledExchange(link->StoreCommand(cmd::kConnectTarget, 2, group), {}),
              ExchangeResult::Ok);
    simulator->ClearLog();
    EXPECT_EQ(link->RetriedStart(cmd::kLoadStart), ExchangeResult::Ok);
    EXPECT_EQ(simulator->FramesReceived().size(), 3u);
}

TEST_F(ExchangeTest, VariableReplyReadsTheCountedTailAfterTheHead) {
    simulator->WithBox([](sim::Box& box) {
        box.AddTarget(std::make_shared<StartTarget>());
        return 0;
    });
    const uint8_t group[] = {0x10, 0x00};
    ASSERT_EQ(link->PolledExchange(link->StoreCommand(cmd::kConnectTarget, 2, group), {}),
              ExchangeResult::Ok);
    link->Buffer()[14] = 0x77;  // past the reply: must stay untouched
    int tail = 0;
    ASSERT_EQ(link->VariableReply(link->StoreCommand(0x0B), 0x0B, 100, PollOrder::PauseFirst, &tail),
              ExchangeResult::Ok);
    EXPECT_EQ(tail, 10);
    EXPECT_EQ(link->Buffer()[4], 1);
    EXPECT_EQ(link->Buffer()[12], 9);
    EXPECT_EQ(link->Buffer()[13], 0xEE);
    EXPECT_EQ(link->Buffer()[14], 0x77);
    // A head with another status is no reply.
    EXPECT_EQ(link->VariableReply(link->StoreCommand(0x0B), 0x0A, 20, PollOrder::ReadFirst),
              ExchangeResult::NoReply);
}

TEST_F(ExchangeTest, ShortWriteIsReportedAsWriteFailed) {
    app->port.Close();
    EXPECT_EQ(link->PolledExchange(Supply(0), {}), ExchangeResult::WriteFailed);
    EXPECT_EQ(link->RetriedStart(cmd::kLoadStart), ExchangeResult::WriteFailed);
}

}  // namespace
}  // namespace pellox
