// Every step of the RX1xx-RX2xx and RX61x-RX64x connect sequence with its poll budget and
// its order of pause and read, counted on a scripted line: with every reply queued in
// advance a read-first step pauses not at all and a pause-first step once; with no reply
// every poll of the step's budget pauses once and the step's message ends the Connect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/box_session.h"
#include "session/connect.h"
#include "session/connect_rx.h"
#include "support/scripted_line.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

// The wizard's choices for an RX61x-RX64x target.
struct RX61xWizard {
    void Run(SessionSettings& s) const {
        s.TargetFamily = family::kRX;
        s.TargetGroup = group::kRX61x;
        s.PowerOutput = kPowerOutputOff;  // no settle pause after the supply frame
        s.InterfaceMode = kInterfaceSci;
        s.BitRate = 115200;
        s.ExternalClock = 12;
        s.IDCode.fill(0xFF);
    }
};

enum class Wait { PauseFirst, ReadFirst, Delayed };

struct Step {
    uint8_t code;
    int budget;  // polls; for Delayed the pause in ms before its one read
    Wait wait;
    const char* message;
    Bytes reply;
};

Bytes Ack(uint8_t byte4 = 0) {
    return {0x55, 0x06, 0x00, 0x00, byte4, 0x00};
}
Bytes Fixed(uint8_t status, std::size_t length) {
    Bytes reply(length, 0x00);
    reply[0] = 0x55;
    reply[1] = status;
    return reply;
}

const char* const kError = "Target board connect error!";
const char* const kAbnormal = "Target board connect is abnormal!";

// The sequence in the order its frames go out, from the supply frame on; the target asks
// for its ID code, so that the 0x0E step runs too.
const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        {0x30, 100, Wait::PauseFirst, kError, Ack()},
        {0x01, 500, Wait::PauseFirst, kError, Ack()},
        {0x02,
         500,
         Wait::ReadFirst,
         kError,
         {0x55, 0x02, 0x0A, 0x00, 1, 8, 0x35, 0x36, 0x31, 0x30, 'R', 'X', '6', '3', 0x00}},
        {0x03, 500, Wait::PauseFirst, kError, Ack()},
        {0x04, 100, Wait::ReadFirst, kAbnormal, Fixed(0x04, 6)},
        {0x05, 100, Wait::ReadFirst, "Clock Mode Selection Err!", Ack()},
        {0x06, 50, Wait::Delayed, "Inquiry on Frequency Multipliers Err!", Fixed(0x06, 10)},
        {0x07, 200, Wait::ReadFirst, "Inquiry on Operation Frequency Err!", Fixed(0x07, 14)},
        {0x09, 200, Wait::PauseFirst, "Inquiry on User Boot ROM Information Err!", Fixed(0x09, 14)},
        {0x0A,
         200,
         Wait::ReadFirst,
         "Inquiry on User ROM Information Err!",
         {0x55, 0x0A, 0x09, 0x00, 1, 0xFF, 0xF8, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        {0x40, 100, Wait::ReadFirst, kAbnormal, {0x55, 0x40, 0x02, 0x00, 0x01, 0x00}},
        {0x41,
         500,
         Wait::ReadFirst,
         kAbnormal,
         {0x55, 0x41, 0x09, 0x00, 1, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x7F, 0xFF, 0x00}},
        {0x0B,
         500,
         Wait::PauseFirst,
         kAbnormal,
         {0x55, 0x0B, 0x09, 0x00, 1, 0xFF, 0xFF, 0xC0, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        {0x0C, 500, Wait::PauseFirst, kAbnormal, Fixed(0x0C, 7)},
        {0x08, 500, Wait::PauseFirst, kAbnormal, Ack()},
        {0x0D, 500, Wait::PauseFirst, kAbnormal, Ack(kRXIdCodeAsked)},
        {0x0E, 500, Wait::PauseFirst, kError, Ack()},
    };
    return steps;
}

class RXBudgets : public ::testing::Test {
protected:
    // Queues the replies of the first `answered` steps, then connects.
    Result Connect(std::size_t answered) {
        for (std::size_t i = 0; i < answered; ++i) line.Queue(Steps()[i].reply);
        wizard.Run(session.settings);
        return pellox::Connect(session).result;
    }

    testing::ScriptedLine line;
    testing::FramePauser pauser{line};
    BoxSession session{pauser, line};
    RX61xWizard wizard;
};

TEST_F(RXBudgets, WithEveryReplyQueuedInAdvanceOnlyPauseFirstStepsPause) {
    const Result connected = Connect(Steps().size());
    ASSERT_EQ(connected.outcome, Outcome::Ok) << connected.Text();
    std::vector<uint8_t> codes;
    for (const Step& step : Steps()) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(step.code));
        codes.push_back(step.code);
        const std::vector<int> expected = step.wait == Wait::ReadFirst    ? std::vector<int>{}
                                          : step.wait == Wait::PauseFirst ? std::vector<int>{1}
                                                                          : std::vector<int>{50};
        EXPECT_EQ(pauser.After(step.code), expected);
    }
    EXPECT_EQ(line.Codes(), codes);
    EXPECT_TRUE(session.settings.ProgramStateEntered);
}

TEST_F(RXBudgets, WithoutItsReplyEachStepSpendsItsBudgetAndShowsItsMessage) {
    for (std::size_t k = 0; k < Steps().size(); ++k) {
        const Step& step = Steps()[k];
        SCOPED_TRACE(::testing::Message() << std::hex << int(step.code));
        testing::ScriptedLine line;
        testing::FramePauser pauser{line};
        BoxSession session{pauser, line};
        for (std::size_t i = 0; i < k; ++i) line.Queue(Steps()[i].reply);
        wizard.Run(session.settings);
        const Message message = MessageOf(pellox::Connect(session).result);
        ASSERT_FALSE(line.frames.empty());
        EXPECT_EQ(line.Codes().back(), step.code);
        EXPECT_EQ(line.frames.size(), k + 1);
        const std::vector<int> expected = step.wait == Wait::Delayed
                                              ? std::vector<int>{step.budget}
                                              : std::vector<int>(step.budget, 1);
        EXPECT_EQ(pauser.After(step.code), expected);
        EXPECT_EQ(message.text, step.message);
        EXPECT_EQ(message.caption, "INFO");
    }
}

}  // namespace
}  // namespace pellox
