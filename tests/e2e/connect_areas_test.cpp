// Connect of the RX65x-RX72x and RA targets end to end: the core and the real SerialPort
// against the simulated box on a pseudo-terminal, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "session/connect.h"
#include "session/wizard_runner.h"
#include "sim/target.h"
#include "support/sim_fixture.h"

namespace pellox {
namespace {

using sim::Bytes;
using K = sim::Fault::Kind;

// Each test puts a target behind the simulated box, presses Connect through the presenter and
// compares the frames on the wire, the session, the window and the bar's positions. Fault arms one
// failure for the next Click; Click always starts from a new presenter, while the box, the port
// and the session settings carry over between clicks unless a test replaces them.
class ConnectAreasTest : public testing::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        pauser.capMs = 60;
        // The choices each test starts from; a test changes just the ones it is about. The power
        // value shows up again as the payload of the 0x30 frame, 33.
        wizard.choices = {
            .group = group::kRX65x, .power = 33, .idCode = sim::TargetConfig::ErasedIdCode()};
        Fresh();
    }
    // A window as a new run finds it after discovery: a presenter made anew, its bar's
    // positions recorded.
    void Fresh() {
        presenter.reset();
        RecordPositions();
        Window().statusText = "Pellox is OK!";
    }
    // A fresh Connect after a failed one: the button as a new run finds it.
    ConnectOutcome Click() {
        Fresh();
        // Cleared after Fresh, so that the list holds the positions of this Connect alone.
        positions.clear();
        return Presenter().ClickConnect();
    }
    // Makes the box fail at the frame with this code. Earlier faults are dropped first, so one
    // fault at most is armed, and the frame log starts empty for the next Click.
    void Fault(uint8_t code, K kind, uint8_t status = 0x15) {
        simulator->WithBox([&](sim::Box& box) {
            box.ClearFaults();
            sim::Fault f;
            f.kind = kind;
            f.code = code;
            f.status = status;
            box.AddFault(f);
            box.ClearLog();
        });
        // The tests count messages and pauses from here; leftovers of the case before would be
        // added to the next one's polls.
        messages.shown.clear();
        pauser.pauses.clear();
    }
};

// The length field, low byte first, is 0x12 = 18: the forget byte, a zero byte and the 16 bytes of
// the ID code. With the four bytes ahead of them the frame is 22 bytes long.
Bytes IdFrame(uint8_t code, uint8_t forget, const std::array<uint8_t, 16>& id) {
    Bytes f{0xAA, code, 0x12, 0x00, forget, 0x00};
    f.insert(f.end(), id.begin(), id.end());
    return f;
}

TEST_F(ConnectAreasTest, RX65xEveryFrameTheFlashMapAndTheDescription) {
    Target(sim::TargetConfig::Default(sim::TargetKind::RX65x));
    // Sent in the 0x73 frame in hundreds, high byte first: 500000 / 100 = 5000 = 0x1388, thus
    // 0x13, 0x88.
    wizard.choices->bitRate = 500000;
    // Becomes the 1 in the forget byte of the 0x76 frame below.
    wizard.choices->forgetIdCode = true;
    ASSERT_EQ(Click(), ConnectOutcome::Connected) << messages.Last();
    EXPECT_TRUE(messages.shown.empty()) << messages.Last();

    const auto id = sim::TargetConfig::ErasedIdCode();
    // The whole exchange in its order. The 0x81 frames ask for one area each by its index, low
    // byte first, so three of them match the AreaCount of 3 checked below.
    EXPECT_EQ(Wire(), (std::vector<Bytes>{
                          {0xAA, 0x30, 0x01, 0x00, 33},
                          {0xAA, 0x01, 0x02, 0x00, 0x22, 0x00},
                          {0xAA, 0x70},
                          {0xAA, 0x71},
                          {0xAA, 0x72, 0x08, 0x00, 0x00, 0x0E, 0x27, 0x07, 0x00, 0x87, 0x93, 0x03},
                          {0xAA, 0x73, 0x02, 0x00, 0x13, 0x88},
                          {0xAA, 0x75},
                          IdFrame(0x76, 1, id),
                          {0xAA, 0x80},
                          {0xAA, 0x81, 0x02, 0x00, 0x00, 0x00},
                          {0xAA, 0x81, 0x02, 0x00, 0x01, 0x00},
                          {0xAA, 0x81, 0x02, 0x00, 0x02, 0x00},
                      }));
    // Asked of the simulated target, not of the session: the new rate and the ID code have to have
    // arrived at the other end.
    EXPECT_EQ(target->GetState().bitRate, 500000u);
    EXPECT_TRUE(target->GetState().idCodeAccepted);

    const SessionSettings& s = box->settings;
    // The blocks run from the top of the code flash down. With 0x8000 bytes each, block 31 starts
    // at 0xFFFF8000 - 31 * 0x8000 = 0xFFF00000, the start of the code flash. All 32 are code
    // blocks; the data flash shows in the description but adds none to this list.
    ASSERT_EQ(s.BlockCount, 32);
    EXPECT_EQ(s.BlockStart[0], 0xFFFF8000u);
    EXPECT_EQ(s.BlockEnd[0], 0xFFFFFFFFu);
    EXPECT_EQ(s.BlockStart[31], 0xFFF00000u);
    EXPECT_EQ(s.BlockEnd[31], 0xFFF07FFFu);
    // The type-0x30 area stays for Write.
    ASSERT_EQ(s.AreaCount, 3);
    EXPECT_EQ(s.Areas[2].Type, 0x30);
    EXPECT_EQ(s.Areas[2].Start, 0x00120040u);
    EXPECT_EQ(s.Areas[2].End, 0x0012007Fu);
    EXPECT_EQ(s.DeviceName[0], 0);
    EXPECT_TRUE(s.ProgramStateEntered);
    EXPECT_TRUE(s.TargetConnected);
    EXPECT_EQ(Window().statusText,
              "MCU Type: RX Group\t\n"
              "Code Flash Start Address:\t0xFFF00000\n"
              "Code Flash End Address:\t0xFFFFFFFF\n"
              "Data Flash Start Address:\t0x100000\n"
              "Data Flash End Address:\t0x107FFF\n");
    EXPECT_TRUE(Window().erase.enabled && Window().write.enabled);
    EXPECT_FALSE(Window().progress.visible);
    // Nine steps of 105 / 11 after the supply and one silent step: the bar ends full.
    EXPECT_EQ(positions, (std::vector<int>{0, 9, 19, 28, 38, 47, 57, 66, 76, 85, 105}));
}

// Byte 4 of the ID inquiry not 0: no ID code frame, and the progress still advances for
// the skipped step.
TEST_F(ConnectAreasTest, RX65xWithoutAnIdCodeAskedSendsNoIdCodeFrame) {
    auto config = sim::TargetConfig::Default(sim::TargetKind::RX65x);
    config.asksIdCode = false;
    Target(config);
    ASSERT_EQ(Click(), ConnectOutcome::Connected) << messages.Last();
    // 0x80 follows the 0x75 inquiry directly, with no 0x76 between them.
    EXPECT_EQ(Codes(), (std::vector<uint8_t>{0x30, 0x01, 0x70, 0x71, 0x72, 0x73, 0x75, 0x80, 0x81,
                                             0x81, 0x81}));
    EXPECT_EQ(target->GetState().idCodeFrames, 0u);
    // The same positions as with an ID code. After n steps the bar stands at n * 105 / 11, cut to
    // a whole number: 2 * 105 / 11 = 19.09 gives 19, and 9 * 105 / 11 = 85.9 gives 85.
    EXPECT_EQ(positions, (std::vector<int>{0, 9, 19, 28, 38, 47, 57, 66, 76, 85, 105}));
}

// A step without its reply stops Connect with the step's message after the step's budget;
// the group frame answered with status 0x00 stops at once.
TEST_F(ConnectAreasTest, RX65xEveryStepsMessageWhenItsReplyIsMissing) {
    // One target and one box serve all the cases, so each case has to leave the line empty for the
    // next.
    Target(sim::TargetConfig::Default(sim::TargetKind::RX65x));
    struct Case {
        uint8_t code;
        K kind;
        uint8_t status;
        const char* message;
        int budget;  // polls of the failing step; 0: it fails at once
    } cases[] = {
        {0x01, K::NoAnswer, 0, "Target board connect error!", 500},
        {0x01, K::WrongStatus, 0x00, "Target board connect error!", 0},
        {0x70, K::NoAnswer, 0, "Target board connect error!", 500},
        {0x71, K::NoAnswer, 0, "Target board connect is abnormal!", 500},
        {0x72, K::WrongStatus, 0x15, "Frequency Setting Err!", 100},
        {0x73, K::NoAnswer, 0, "Bit Rate Setting Err!", 500},
        {0x75, K::NoAnswer, 0, "ID Authentication Err!", 500},
        {0x76, K::NoAnswer, 0, "ID Code  Err!", 100},
        {0x80, K::NoAnswer, 0, "Target board connect is abnormal!", 100},
        {0x81, K::NoAnswer, 0, "Target board connect is abnormal!", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.code) << " " << int(c.kind));
        Fault(c.code, c.kind, c.status);
        EXPECT_EQ(Click(), ConnectOutcome::Failed);
        // An ASSERT, because the checks below index shown[0].
        ASSERT_EQ(messages.shown.size(), 1u) << messages.Last();
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(messages.shown[0].caption, "INFO");
        EXPECT_EQ(messages.shown[0].icon, Icon::Information);
        EXPECT_EQ(FailedStep(), c.code);
        // Counts the polls of the whole Click, those of the steps that succeeded before the
        // failing one included. The upper bound allows 30 for them, so a budget of 0 means fewer
        // than 30 polls in all, and a step that waited out 100 would fail the check.
        const int polls = pauser.Count(1);
        EXPECT_GE(polls, c.budget);
        EXPECT_LT(polls, c.budget + 30);
        EXPECT_FALSE(box->settings.TargetConnected);
        // The button must still offer to connect; otherwise the next Click would not be a Connect.
        EXPECT_EQ(Window().connectText, "Connect");
        // First wait until the box has stopped sending, then read away what is left. A late reply
        // still in the port could otherwise be taken for an answer in the next case.
        ASSERT_TRUE(simulator->WaitUntilQuiet(2000));
        box->port.Read(box->link.Reply().data(), 300);
    }
}

TEST_F(ConnectAreasTest, RX65xWrongIdCodeIsAreasIdCodeError) {
    Target(sim::TargetConfig::Default(sim::TargetKind::RX65x));
    // Differs from the erased ID code that the other tests connect with, so the target turns it
    // down.
    wizard.choices->idCode.fill(0x12);
    EXPECT_EQ(Click(), ConnectOutcome::Failed);
    // The same text as when the reply to 0x76 is missing: the message does not tell a refused code
    // from a silent target.
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"ID Code  Err!"}));
    EXPECT_EQ(FailedStep(), 0x76);
    EXPECT_FALSE(target->GetState().idCodeAccepted);
}

TEST_F(ConnectAreasTest, RAEveryFrameTheFlashMapAndTheTypeLineOfEachGroup) {
    struct Case {
        sim::TargetKind kind;
        const char* typeLine;
    } cases[] = {{sim::TargetKind::RA2, "MCU Type: RA2 Series\n"},
                 {sim::TargetKind::RA4, "MCU Type: RA4  Series\n"},
                 {sim::TargetKind::RA6, "MCU Type: RA6 Series\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeLine);
        // Assigning the new simulator destroys the old one, so the port is closed and the pauser's
        // watch ended first. The new one must have started before it is watched and given its
        // target.
        box->port.Close();
        pauser.StopWatching();
        simulator = std::make_unique<sim::PtySimulator>();
        ASSERT_TRUE(simulator->Start());
        pauser.Watch(*simulator);
        Target(sim::TargetConfig::Default(c.kind));
        // The group has to follow the target's kind; it is sent as the payload of the 0x01 frame.
        wizard.choices->group = sim::GroupOf(c.kind);
        // A leftover from an earlier target. Without it the check for 0 further down would hold
        // even if Connect never touched the name.
        box->settings.DeviceName[0] = 5;
        ASSERT_EQ(Click(), ConnectOutcome::Connected) << messages.Last();

        // The ID code frame goes out even for an ID code never programmed.
        EXPECT_EQ(Wire(), (std::vector<Bytes>{
                              {0xAA, 0x30, 0x01, 0x00, 33},
                              {0xAA, 0x01, 0x02, 0x00, wizard.choices->group, 0x00},
                              IdFrame(0x93, 0, sim::TargetConfig::ErasedIdCode()),
                              {0xAA, 0x90},
                              {0xAA, 0x9A, 0x02, 0x00, 0x00, 0x00},
                              {0xAA, 0x9A, 0x02, 0x00, 0x01, 0x00},
                              {0xAA, 0x9A, 0x02, 0x00, 0x02, 0x00},
                              {0xAA, 0x9A, 0x02, 0x00, 0x03, 0x00},
                              {0xAA, 0x91, 0x02, 0x00, 0x04, 0x80},
                          }));
        const SessionSettings& s = box->settings;
        // Here the list runs upward from address 0. Blocks 0 to 7 have 0x2000 bytes, so block 7
        // starts at 0xE000; blocks 8 to 21 fill 0x10000 to 0x7FFFF, 14 * 0x8000 bytes; blocks 22
        // to 29 are the data flash, 0x2000 / 8 = 0x400 bytes each.
        ASSERT_EQ(s.BlockCount, 8 + 14 + 8);
        EXPECT_EQ(s.BlockStart[7], 0xE000u);
        EXPECT_EQ(s.BlockEnd[21], 0x7FFFFu);
        EXPECT_EQ(s.BlockStart[22], 0x08000000u);
        EXPECT_EQ(s.BlockEnd[29], 0x08001FFFu);
        // Three areas make up the 30 blocks; the fourth, of type 2, is kept in the table without
        // adding any.
        ASSERT_EQ(s.AreaCount, 4);
        EXPECT_EQ(s.Areas[3].Type, 2);
        EXPECT_EQ(s.DeviceName[0], 0);
        EXPECT_TRUE(s.ProgramStateEntered);
        // Addresses are filled up to five digits, as 0x00000 shows; longer ones appear with as
        // many digits as they need.
        EXPECT_EQ(Window().statusText, std::string(c.typeLine) +
                                           "Code Flash Start Address:\t0x00000\n"
                                           "Code Flash End Address:\t0x7FFFF\n"
                                           "Data Flash Start Address:\t0x8000000\n"
                                           "Data Flash End Address:\t0x8001FFF\n");
        // Eight steps of 105 / 6 after the supply: the bar is full before the end.
        EXPECT_EQ(positions, (std::vector<int>{0, 17, 35, 52, 70, 87, 105, 122, 140, 157}));
    }
}

TEST_F(ConnectAreasTest, RAEveryStepsMessageWhenItsReplyIsMissing) {
    Target(sim::TargetConfig::Default(sim::TargetKind::RA4));
    wizard.choices->group = 0x31;
    struct Case {
        uint8_t code;
        const char* message;
        int budget;
    } cases[] = {
        {0x01, "Target board connect error!", 500},
        {0x93, "Target board connect is abnormal!", 100},
        {0x90, "Target board connect error!", 500},
        {0x9A, "Target board connect is abnormal!", 100},
        {0x91, "Target board connect is abnormal!", 500},
    };
    // The same check as for the RX65x, with a silent target in every case, so each step has to use
    // up its whole budget before its message comes.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.code));
        Fault(c.code, K::NoAnswer);
        EXPECT_EQ(Click(), ConnectOutcome::Failed);
        ASSERT_EQ(messages.shown.size(), 1u) << messages.Last();
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(messages.shown[0].caption, "INFO");
        EXPECT_EQ(FailedStep(), c.code);
        EXPECT_GE(pauser.Count(1), c.budget);
        EXPECT_LT(pauser.Count(1), c.budget + 30);
    }
    // A wrong ID code is refused by the target.
    Fault(0x00, K::NoAnswer);
    simulator->WithBox([](sim::Box& box) { box.ClearFaults(); });
    wizard.choices->idCode.fill(0x00);
    EXPECT_EQ(Click(), ConnectOutcome::Failed);
    // The text of a missing 0x93 reply. RA has no ID code message of its own here, where the RX65x
    // shows "ID Code  Err!".
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Target board connect is abnormal!"}));
    EXPECT_EQ(FailedStep(), 0x93);
}

// Areas that the tables cannot hold or the listing cannot walk: "Target board connect is
// abnormal!", and the session keeps the areas and the flash map it had.
TEST_F(ConnectAreasTest, AreasBeyondTheTablesAreRefusedAndNothingIsStored) {
    // areaFrames tells how far Connect gets before it refuses. A count too large for the table
    // stops it before any area is asked for (0), a block size of 0 at the area that carries it
    // (1), and part blocks only once both areas are in (2).
    struct Case {
        const char* name;
        sim::TargetKind kind;
        std::optional<uint8_t> count;
        std::vector<sim::SimArea> areas;
        std::size_t areaFrames;
    } cases[] = {
        {"rx65x 255 areas", sim::TargetKind::RX65x, 255, {}, 0},
        {"ra 9 areas",
         sim::TargetKind::RA6,
         {},
         std::vector<sim::SimArea>(9, {0, 0, 0x1FFF, 0x2000}),
         0},
        {"rx65x block size 0", sim::TargetKind::RX65x, {}, {{0, 0xFFF00000, 0xFFFFFFFF, 0}}, 1},
        // The lowest block would start below address 0.
        {"rx65x code at 0 in part blocks",
         sim::TargetKind::RX65x,
         {},
         {{0, 0, 0x2FFF, 0x2000}, {0x20, 0x100000, 0x107FFF, 0x40}},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box->port.Close();
        pauser.StopWatching();
        simulator = std::make_unique<sim::PtySimulator>();
        ASSERT_TRUE(simulator->Start());
        pauser.Watch(*simulator);
        auto config = sim::TargetConfig::Default(c.kind);
        // A case without areas keeps the default ones, so the 255 areas are refused for the
        // reported count alone.
        if (!c.areas.empty()) config.areas = c.areas;
        config.reportedAreaCount = c.count;
        Target(config);
        wizard.choices->group = sim::GroupOf(c.kind);
        // No Fault call clears the messages in this test, so each case does it itself.
        messages.shown.clear();
        // A reference, so the checks after the Click read the live session. The values planted
        // below are ones that none of these targets would give; finding them again shows that the
        // failed Connect stored nothing, not even a part of what it had read.
        SessionSettings& s = box->settings;
        s.AreaCount = 1;
        s.Areas[0] = {7, 1, 2, 3};
        s.BlockCount = 3;
        s.CodeFlashEnd = 0xABCD;

        EXPECT_EQ(Click(), ConnectOutcome::Failed);
        EXPECT_EQ(messages.Texts(),
                  (std::vector<std::string>{"Target board connect is abnormal!"}));
        const auto codes = Codes();
        // Counts the area frames of both families, 0x81 for RX65x and 0x9A for RA. In the last
        // case the area has 0x3000 bytes and blocks of 0x2000: counted from the top, the first
        // block starts at 0x1000 and the next would have to start 0x1000 below address 0.
        EXPECT_EQ(
            static_cast<std::size_t>(std::count_if(
                codes.begin(), codes.end(), [](uint8_t v) { return v == 0x81 || v == 0x9A; })),
            c.areaFrames);
        EXPECT_EQ(s.AreaCount, 1);
        EXPECT_EQ(s.Areas[0].Type, 7);
        EXPECT_EQ(s.BlockCount, 3);
        EXPECT_EQ(s.CodeFlashEnd, 0xABCDu);
        EXPECT_FALSE(s.TargetConnected);
        // Still the text that Fresh put there: a refused Connect writes no description into the
        // window.
        EXPECT_EQ(Window().statusText, "Pellox is OK!");
    }
}

}  // namespace
}  // namespace pellox
