/*
 * Drives Link's ways of exchanging a frame for a reply against the simulated box, and checks the
 * result, the reply bytes and how many pauses were spent. StoreCommand builds a frame inside the
 * link and its return value goes to the call that sends it; the reply is then read back through
 * Reply(). The pauser counts its pauses, so the tests reset pauser.count before a measured
 * exchange and compare it with the poll budget. Faults added to the simulator make a reply late,
 * split, wrong or absent. Tests of 0x0B and of a successful load start first connect a
 * StartTarget, which supplies those answers.
 */
#include "link/exchange.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "sim/box.h"
#include "support/sim_fixture.h"

namespace pellox {
namespace {

// A target that answers the load start frame with an acknowledgement and 0x0B with a
// variable reply: `data` and a closing byte 0xEE.
class StartTarget final : public sim::TargetModel {
public:
    // Both known commands are bare two-byte frames, such as AA 20, with no length field or
    // payload. Any other code gives nullopt.
    std::optional<std::size_t> FrameLength(uint8_t code, uint16_t) const override {
        return code == 0x20 || code == 0x0B ? std::optional<std::size_t>(2) : std::nullopt;
    }
    std::optional<sim::Bytes> Handle(const sim::Frame& f) override {
        // The reply is a four-byte head with the status at [1] and the data count, low byte first,
        // at [2] and [3], then the data. The closing byte is appended after MakeReply, so the
        // count leaves it out: 9 data bytes are counted as 9 but 10 bytes follow the head.
        if (f.code == 0x0B) {
            sim::Bytes reply = sim::MakeReply(0x0B, data);
            reply.push_back(0xEE);  // closing byte
            return reply;
        }
        return sim::Ack();
    }
    // Tests have to connect with group 0x10; another group is turned down.
    bool Connect(uint8_t group, uint8_t) override { return group == 0x10; }
    sim::Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9};
};

class ExchangeTest : public testing::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        OpenPort();
        link = std::make_unique<Link>(box->port, pauser);
        // Starts each test from zero, so that pauses made while setting up do not enter its
        // counts.
        pauser.count = 0;
    }
    // Stores a supply frame without sending it. The result is passed straight on to the exchange,
    // as the link holds one current frame. Supply(50) gives AA 30 01 00 32 in hex.
    int Supply(uint8_t code) {
        const uint8_t payload[] = {code};
        return link->StoreCommand(cmd::kTargetPower, 1, payload);
    }
    std::unique_ptr<Link> link;
};

TEST_F(ExchangeTest, PolledExchangeAcceptsAWholeReplyWithTheStatus) {
    // Six reply bytes with the done status, at most 100 polls, a pause before each read, and no
    // status that ends the polls early.
    PollPlan waitFor{6, kStatusDone, 100, PollOrder::PauseFirst, {}};
    EXPECT_EQ(link->PolledExchange(Supply(50), waitFor), ExchangeResult::Ok);
    EXPECT_EQ(link->Reply()[0], 0x55);
    auto frames = simulator->FramesReceived();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, (sim::Bytes{0xAA, 0x30, 0x01, 0x00, 50}));
}

TEST_F(ExchangeTest, AReplyInPiecesIsTakenOnceWholeAndAPieceAloneIsNeverTaken) {
    sim::Fault split;
    split.kind = sim::Fault::Kind::Split;
    split.pauseMs = 30;
    split.times = 1;
    simulator->AddFault(split);
    PollPlan waitFor{6, kStatusDone, 100, PollOrder::PauseFirst, {}};
    EXPECT_EQ(link->PolledExchange(Supply(50), waitFor), ExchangeResult::Ok);
    EXPECT_EQ(link->Reply()[0], 0x55);
    EXPECT_EQ(link->Reply()[1], 0x06);
    // The reply went into its own buffer: the frame it answers is as it was sent.
    EXPECT_EQ(std::vector<uint8_t>(link->FrameBytes().begin(), link->FrameBytes().begin() + 5),
              (std::vector<uint8_t>{0xAA, 0x30, 0x01, 0x00, 50}));
    EXPECT_GT(pauser.count, 1);  // the polls that found only the first piece
    EXPECT_EQ(box->port.BytesWaiting(), 0);

    // The rest never comes: the budget is spent and the piece stays queued, unread.
    split.cutAfter = 3;
    // The fault was good for one reply and is used up, so it is added again, now ending the reply
    // after 3 of its 6 bytes.
    simulator->AddFault(split);
    pauser.count = 0;
    EXPECT_EQ(link->PolledExchange(Supply(50), waitFor), ExchangeResult::NoReply);
    EXPECT_EQ(pauser.count, 100);
    EXPECT_EQ(box->port.BytesWaiting(), 3);
}

TEST_F(ExchangeTest, WrongStatusKeepsPollingToTheEndOfTheBudget) {
    sim::Fault wrong;
    wrong.kind = sim::Fault::Kind::WrongStatus;
    simulator->AddFault(wrong);
    PollPlan waitFor{6, kStatusDone, 50, PollOrder::PauseFirst, {}};
    // A whole reply with an unexpected status does not end the wait: without an abort status in
    // the plan it counts as no reply, after all 50 pauses.
    EXPECT_EQ(link->PolledExchange(Supply(0), waitFor), ExchangeResult::NoReply);
    EXPECT_EQ(pauser.count, 50);
}

TEST_F(ExchangeTest, AbortStatusEndsThePollsAtOnce) {
    sim::Fault wrong;
    wrong.kind = sim::Fault::Kind::WrongStatus;
    wrong.status = 0x00;
    simulator->AddFault(wrong);
    // The last field names 0x00 as the abort status, the same value the fault puts in the reply.
    // The result is then Refused, which a caller can tell from silence.
    PollPlan waitFor{6, kStatusDone, 500, PollOrder::PauseFirst, uint8_t{0x00}};
    EXPECT_EQ(link->PolledExchange(Supply(0), waitFor), ExchangeResult::Refused);
    EXPECT_LT(pauser.count, 500);
}

TEST_F(ExchangeTest, ReadFirstOrderTakesAQueuedReplyWithoutPausing) {
    for (PollOrder order : {PollOrder::ReadFirst, PollOrder::PauseFirst}) {
        ASSERT_TRUE(link->SendFrame(Supply(33)));
        // The reply must be queued before Poll starts; otherwise the pause count would depend on
        // timing.
        ASSERT_TRUE(testing::WaitForQueued(box->port, 6));
        pauser.count = 0;
        EXPECT_EQ(link->Poll({6, kStatusDone, 10, order, {}}), ExchangeResult::Ok);
        // Reading first finds the reply with 0 pauses, pausing first needs exactly 1.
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
    slow.pauseMs = 400;  // the box keeps it on purpose: the pauser does not wait for it
    slow.times = 1;
    simulator->AddFault(slow);
    EXPECT_EQ(link->DelayedExchange(Supply(0), 50, 6, kStatusDone), ExchangeResult::NoReply);
}

TEST_F(ExchangeTest, RetriedStartSendsAgainAfterEachSpentBudgetAndGivesUpAfterFiveTries) {
    // The box keeps silent on 0x20 here: five frames, then failure.
    sim::Fault silent;
    silent.kind = sim::Fault::Kind::NoAnswer;
    silent.code = cmd::kLoadStart;
    simulator->AddFault(silent);
    EXPECT_EQ(link->RetriedStart(cmd::kLoadStart), ExchangeResult::NoReply);
    auto frames = simulator->FramesReceived();
    ASSERT_EQ(frames.size(), 5u);
    for (const auto& f : frames) EXPECT_EQ(f.bytes, (sim::Bytes{0xAA, 0x20}));
    // Each of the five tries has its own budget of 500 polls with one pause each, 2500 in all.
    EXPECT_EQ(pauser.count, 5 * 500);
}

TEST_F(ExchangeTest, RetriedStartSucceedsOnALaterTry) {
    simulator->WithBox([](sim::Box& box) {
        box.AddTarget(std::make_shared<StartTarget>());
        sim::Fault silent;
        silent.code = 0x20;
        // The first two load starts go unanswered and the third is acknowledged, hence three
        // frames in the log. The code limits the fault to 0x20, so the connect frame below does
        // not use it up.
        silent.times = 2;
        box.AddFault(silent);
        return 0;
    });
    const uint8_t group[] = {0x10, 0x00};
    ASSERT_EQ(link->PolledExchange(link->StoreCommand(cmd::kConnectTarget, 2, group), {}),
              ExchangeResult::Ok);
    // Drops the connect frame from the log, which would otherwise be counted with the load starts.
    simulator->ClearLog();
    EXPECT_EQ(link->RetriedStart(cmd::kLoadStart), ExchangeResult::Ok);
    EXPECT_EQ(simulator->FramesReceived().size(), 3u);
}

class VariableReplyTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        simulator->WithBox([this](sim::Box& box) {
            box.AddTarget(target);
            return 0;
        });
        const uint8_t group[] = {0x10, 0x00};
        ASSERT_EQ(link->PolledExchange(link->StoreCommand(cmd::kConnectTarget, 2, group), {}),
                  ExchangeResult::Ok);
    }
    // Shared with the box, so a test can change the data after connecting and the next reply
    // carries it.
    std::shared_ptr<StartTarget> target = std::make_shared<StartTarget>();
};

TEST_F(VariableReplyTest, ReadsTheCountedTailAfterTheHead) {
    // The head takes indexes 0 to 3, the 9 data bytes 4 to 12 and the closing byte 13, so 14 is
    // the first byte a read too long would overwrite.
    link->Reply()[14] = 0x77;  // past the reply: must stay untouched
    int tail = 0;
    ASSERT_EQ(
        link->VariableReply(link->StoreCommand(0x0B), 0x0B, 100, PollOrder::PauseFirst, &tail),
        ExchangeResult::Ok);
    EXPECT_EQ(tail, 10);
    EXPECT_EQ(link->Reply()[4], 1);
    EXPECT_EQ(link->Reply()[12], 9);
    EXPECT_EQ(link->Reply()[13], 0xEE);
    EXPECT_EQ(link->Reply()[14], 0x77);
    // A head with another status is no reply.
    EXPECT_EQ(link->VariableReply(link->StoreCommand(0x0B), 0x0A, 20, PollOrder::ReadFirst),
              ExchangeResult::NoReply);
}

// Longer than a terminal hands out in one read (4095 bytes), whole or packet by packet; a
// reply that stops short fails once the tail budget is spent.
TEST_F(VariableReplyTest, ALongReplyIsCollectedOverSeveralReads) {
    // With the closing byte this makes a tail of 6000 bytes and a reply of 6004.
    target->data.resize(5999);
    // The values change from byte to byte, so a lost or repeated piece shows up: a shift of 64
    // bytes changes each value by 192 modulo 256.
    for (std::size_t i = 0; i < target->data.size(); ++i)
        target->data[i] = static_cast<uint8_t>(i * 7 + 1);
    // The tail expected is what arrived after the head, also on failure: a reply cut after 3004
    // bytes leaves 3004 - 4 = 3000.
    const struct {
        const char* name;
        std::optional<sim::Fault> fault;
        ExchangeResult result;
        int tail;
    } cases[] = {
        {"at once", std::nullopt, ExchangeResult::Ok, 6000},
        {"in 64-byte pieces",
         sim::Fault{.kind = sim::Fault::Kind::Pieces,
                    .code = 0x0B,
                    .times = 1,
                    .pauseMs = 1,
                    .splitAt = 64,
                    .cutAfter = std::nullopt},
         ExchangeResult::Ok, 6000},
        {"stopping short",
         sim::Fault{.kind = sim::Fault::Kind::Pieces,
                    .code = 0x0B,
                    .times = 1,
                    .pauseMs = 1,
                    .splitAt = 64,
                    .cutAfter = 3004},
         ExchangeResult::NoReply, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) simulator->AddFault(*c.fault);
        // Index 6004 is just past the longest reply. The mark is set again for each case, as all
        // of them share one reply buffer.
        link->Reply()[4 + 6000] = 0x77;
        pauser.count = 0;
        int tail = 0;
        EXPECT_EQ(
            link->VariableReply(link->StoreCommand(0x0B), 0x0B, 100, PollOrder::PauseFirst, &tail),
            c.result);
        EXPECT_EQ(tail, c.tail);
        // The head arrives whole even in the case that stops short, and its count still excludes
        // the closing byte.
        EXPECT_EQ(GetLE16(&link->Reply()[2]), 5999);
        // The bound keeps the closing byte out of the comparison when the tail is 6000, and limits
        // it to the 3000 bytes received when the reply was cut.
        for (int i = 0; i < std::min(tail, 5999); ++i) {
            ASSERT_EQ(link->Reply()[4 + i], target->data[i]) << i;
        }
        if (c.tail == 6000) {
            EXPECT_EQ(link->Reply()[4 + 5999], 0xEE);
        }
        EXPECT_EQ(link->Reply()[4 + 6000], 0x77);
        if (c.result == ExchangeResult::NoReply) {
            // At least, not exactly, because polls for the head and between pieces may add pauses
            // of their own.
            EXPECT_GE(pauser.count, kReplyTailPolls);
        }
    }
}

TEST_F(ExchangeTest, ShortWriteIsReportedAsWriteFailed) {
    // With the port closed the frame cannot go out. Both kinds of exchange report that as
    // WriteFailed, apart from the NoReply of a box that stays silent.
    box->port.Close();
    EXPECT_EQ(link->PolledExchange(Supply(0), {}), ExchangeResult::WriteFailed);
    EXPECT_EQ(link->RetriedStart(cmd::kLoadStart), ExchangeResult::WriteFailed);
}

}  // namespace
}  // namespace pellox
