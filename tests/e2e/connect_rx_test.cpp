// Connect of the RX1xx-RX2xx and RX61x-RX64x groups end to end: the core and the real
// SerialPort against the simulated box and its RX targets on a pseudo-terminal.
#include "session/connect_rx.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "session/connect.h"
#include "session/wizard_runner.h"
#include "sim/options.h"
#include "sim/target.h"
#include "support/sim_fixture.h"

namespace pellox {
namespace {

using sim::Bytes;

// Drives a whole RX Connect and compares both ends of it. A test describes a target, puts it on
// the simulated box, adjusts the wizard's choices and clicks; the presenter then exchanges frames
// with the box over the pseudo-terminal. Afterwards the test reads the logged frames, the session
// settings, the messages shown and the window. The target must be in place before the click, and
// faults are added between the two. Tests that loop over a table start each case with a fresh box,
// because settings, messages and logs would otherwise carry over.
class ConnectRXTest : public testing::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // This replaces all the choices at once, so a test that calls Restart has to set its own
        // choices after it; anything set before is lost.
        wizard.choices = {.group = group::kRX61x, .clockMhz = 12};
        RecordPositions();
    }
    // A fresh box and program for the next case of a table.
    void Restart() {
        // GoogleTest has already called SetUp and will call TearDown once more at the end, so
        // tearing down first keeps the calls paired.
        TearDown();
        messages.shown.clear();
        positions.clear();
        SetUp();
    }
    ConnectOutcome Click() { return Presenter().ClickConnect(); }
    std::string DeviceName() const {
        const auto& n = box->settings.DeviceName;
        // The first byte is the length and the characters follow it, so a length of 0 gives an
        // empty string.
        return std::string(n.begin() + 1, n.begin() + 1 + n[0]);
    }
};

sim::TargetConfig RX(sim::TargetKind kind) {
    return sim::TargetConfig::Default(kind);
}

TEST_F(ConnectRXTest, RX61xListedBlocksFromFirstFrameToFinish) {
    Target(RX(sim::TargetKind::RX61x));
    ASSERT_EQ(Click(), ConnectOutcome::Connected) << messages.Last();
    EXPECT_TRUE(messages.shown.empty());

    // The order is not numeric: 0x40 and 0x41 come before 0x0B, and the bit rate frame 0x08 is
    // sent only after 0x0C. There is no 0x0E because this target asks for no ID code.
    EXPECT_EQ(Codes(), (std::vector<uint8_t>{0x30, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x09,
                                             0x0A, 0x40, 0x41, 0x0B, 0x0C, 0x08, 0x0D}));
    // A frame is 0xAA, the command code, the payload length with its low byte first, then the
    // payload: here 0x02 0x00 announces two bytes.
    EXPECT_EQ(Wire(0x01).at(0), (Bytes{0xAA, 0x01, 0x02, 0x00, 0x21, 0x00}));
    // The length covers the single byte 0x00; the 0x50 behind it is sent but not counted.
    EXPECT_EQ(Wire(0x05).at(0), (Bytes{0xAA, 0x05, 0x01, 0x00, 0x00, 0x50}));
    // 12 MHz, 115200 bps, a series name without '2' in third place.
    EXPECT_EQ(Wire(0x08).at(0),
              (Bytes{0xAA, 0x08, 0x07, 0x00, 0x04, 0x80, 0x04, 0xB0, 0x02, 0x04, 0x04, 0xC9}));
    EXPECT_EQ(pauser.Count(kRXMultiplierPauseMs), 1);

    // One common step and 19 of the sequence over a total of 14: the bar is full at the
    // 14th and stays there.
    ASSERT_GE(positions.size(), 14u);
    EXPECT_EQ(positions[1], 7);  // 1 x 105 / 14
    // This is 2100 / 14 = 150, so the recorded positions run on past 105. The multiplication comes
    // first: 20 steps of a rounded 7 would give only 140.
    EXPECT_EQ(*std::max_element(positions.begin(), positions.end()), 20 * 105 / 14);

    const SessionSettings& s = box->settings;
    // The escapes spell 5610. These four bytes are stored in front of the series name, which
    // therefore begins at the fifth character.
    EXPECT_EQ(DeviceName(), std::string("\x35\x36\x31\x30RX631SIM"));
    EXPECT_TRUE(s.ProgramStateEntered);
    EXPECT_TRUE(s.TargetConnected);
    EXPECT_EQ(s.RXBlockInfoForm, 0);
    EXPECT_EQ(s.BlockUnit, 1);
    EXPECT_EQ(s.AreaCount, 2);
    EXPECT_EQ(s.Areas[1].Type, area_type::kRXData);
    EXPECT_EQ(s.Areas[1].Start, 0x00100000u);
    // The loop below indexes the target's blocks up to BlockCount, so a differing count has to end
    // the test here.
    ASSERT_EQ(s.BlockCount, target->Blocks().size());
    for (std::size_t i = 0; i < s.BlockCount; ++i) {
        EXPECT_EQ(s.BlockStart[i], target->Blocks()[i].start) << i;
        EXPECT_EQ(s.BlockEnd[i], target->Blocks()[i].end) << i;
    }
    EXPECT_EQ(Window().statusText,
              "MCU Type:RX\t\x35\x36\x31\x30RX631SIM\n"
              "Code Flash Start Address:\t0xFFF80000\n"
              "Code Flash End Address:\t0xFFFFFFFF\n"
              "Data Flash Start Address:\t0x100000\n"
              "Data Flash End Address:\t0x107FFF\n");
    // The settings show what the program believes; these two checks ask the simulated target
    // whether it really got there.
    EXPECT_TRUE(target->GetState().programState);
    EXPECT_EQ(target->GetState().rxBitRate, 115200u);
}

TEST_F(ConnectRXTest, RX1xxUniformWithoutDataAreaAndTheSeriesTwoRule) {
    auto c = RX(sim::TargetKind::RX1xx);
    sim::DropRXDataArea(c);
    // Two blocks of 0x4000 bytes, then a second group of eight blocks of 0x400. With no data area
    // the second group must not reach the block table, which is why two blocks are expected below,
    // not ten.
    c.rxUniform = sim::SimUniformBlocks{0x4000, 2, 0x400, 8};
    c.areas = {{sim::sim_area::kCode, 0xFFFF8000, 0xFFFFFFFF, 0x4000}};
    c.blocks = sim::UniformBlocks(0xFFFFFFFF, 0x4000, 2, 0, 0, 0);
    // Four leading bytes, then RX231, whose third character is the '2' that this test is about.
    c.rxDevices = {Bytes{'a', 'b', 'c', 'd', 'R', 'X', '2', '3', '1'}};
    Target(c);
    wizard.choices->group = group::kRX1xx;
    ASSERT_EQ(Click(), ConnectOutcome::Connected) << messages.Last();

    // Without a data area the 0x41 frame is left out of the sequence altogether.
    EXPECT_TRUE(Wire(0x41).empty());
    // The bit rate is sent in hundreds: 0x0480 is 1152, for 115200 bps. The clock is sent in units
    // of 10 kHz: 0x0C80 is 3200, so 32 MHz goes out although the wizard chose 12, which would be
    // 0x04B0. The two bytes before 0xC9 change as well, from 4 to 1.
    EXPECT_EQ(Wire(0x08).at(0),
              (Bytes{0xAA, 0x08, 0x07, 0x00, 0x04, 0x80, 0x0C, 0x80, 0x02, 0x01, 0x01, 0xC9}));
    const SessionSettings& s = box->settings;
    EXPECT_EQ(s.RXBlockInfoForm, 0xDD);
    ASSERT_EQ(s.BlockCount, 2);
    // Uniform blocks are numbered downwards from the top of the address space: block 0 starts at
    // 0xFFFFFFFF - 0x4000 + 1 and block 1 lies directly below it.
    EXPECT_EQ(s.BlockStart[0], 0xFFFFC000u);
    EXPECT_EQ(s.BlockEnd[0], 0xFFFFFFFFu);
    EXPECT_EQ(s.BlockStart[1], 0xFFFF8000u);
    EXPECT_EQ(s.BlockEnd[1], 0xFFFFBFFFu);
    EXPECT_EQ(s.DataFlashEnd, 0u);
    EXPECT_EQ(s.AreaCount, 1);
    EXPECT_NE(Window().statusText.find("Data FLash: None \n"), std::string::npos);
}

TEST_F(ConnectRXTest, TheSecondOfThreeRecordsIsAcceptedAndTheThirdNeverOffered) {
    auto c = RX(sim::TargetKind::RX61x);
    c.rxDevices = {Bytes{1, 2, 3, 4, 'R', 'X', '6', '1'}, Bytes{1, 2, 3, 5, 'R', 'X', '6', '3'},
                   Bytes{1, 2, 3, 6, 'R', 'X', '6', '4'}};
    // The index counts from 0, so the target refuses the first record and accepts the second.
    c.rxAcceptedDevice = 1;
    Target(c);
    // The device inquiry arrives in pieces of 3 bytes: the same result as in one piece.
    simulator->AddFault({sim::Fault::Kind::Pieces, 0x02, -1, 0, 0x15, 0, 2, 3, std::nullopt});
    ASSERT_EQ(Click(), ConnectOutcome::Connected) << messages.Last();
    // Exactly two frames show that offering stops at the first accepted record; the check also
    // guards the index on the next line.
    ASSERT_EQ(Wire(0x03).size(), 2u);
    // The record goes back to the target whole, all 8 bytes of it.
    EXPECT_EQ(Wire(0x03)[1], (Bytes{0xAA, 0x03, 0x08, 0x00, 1, 2, 3, 5, 'R', 'X', '6', '3'}));
    EXPECT_EQ(DeviceName(), (std::string{1, 2, 3, 5, 'R', 'X', '6', '3'}));
}

// No record accepted: the sequence goes on with an empty device name, whatever an earlier
// Connect left in it, and the bit-rate frame takes the external clock.
TEST_F(ConnectRXTest, NoRecordAcceptedLeavesTheDeviceNameEmpty) {
    auto c = RX(sim::TargetKind::RX61x);
    // An index of -1 matches no record, so every offer is refused.
    c.rxAcceptedDevice = -1;
    Target(c);
    // The leftover name has a '2' in third place of its series. If Connect did not clear it, the
    // bit rate frame would carry 32 MHz instead of the chosen 12.
    const std::string earlier = "abcdRX210";
    box->settings.DeviceName[0] = static_cast<uint8_t>(earlier.size());
    std::copy(earlier.begin(), earlier.end(), box->settings.DeviceName.begin() + 1);
    ASSERT_EQ(Click(), ConnectOutcome::Connected) << messages.Last();
    EXPECT_EQ(Wire(0x03).size(), 1u);
    EXPECT_EQ(box->settings.DeviceName[0], 0);
    // Index 7 is the third character of the series name: one length byte, four leading bytes, then
    // two characters. Clearing the length alone would leave the old '2' here.
    EXPECT_EQ(box->settings.DeviceName[7], 0);
    EXPECT_EQ(Window().statusText.rfind("MCU Type:RX\t\n", 0), 0u);
    EXPECT_EQ(Wire(0x08).at(0),
              (Bytes{0xAA, 0x08, 0x07, 0x00, 0x04, 0x80, 0x04, 0xB0, 0x02, 0x04, 0x04, 0xC9}));
}

TEST_F(ConnectRXTest, IdCodeOnlyWhenAskedAcceptedWith06Or26) {
    std::array<uint8_t, 16> code;
    code.fill(0xFF);
    code[14] = 0x12;
    code[15] = 0x34;
    struct Case {
        const char* name;
        bool asked;
        uint8_t acceptStatus;
        bool rightCode;
        ConnectOutcome outcome;
        const char* message;
    } cases[] = {
        {"not asked", false, 0x06, true, ConnectOutcome::Connected, nullptr},
        {"accepted 06", true, 0x06, true, ConnectOutcome::Connected, nullptr},
        {"accepted 26", true, 0x26, true, ConnectOutcome::Connected, nullptr},
        {"wrong code", true, 0x06, false, ConnectOutcome::Failed, "ID code error!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Restart();
        auto c = RX(sim::TargetKind::RX61x);
        // A target without a code set never asks for one, so the first case expects no 0x0E frame.
        if (k.asked) c.rxIdCode = code;
        c.rxIdAcceptStatus = k.acceptStatus;
        Target(c);
        // The code is entered in every case, also where the target does not ask, to show that it
        // is sent only on request.
        wizard.choices->idCode = code;
        // Only the last byte differs, 0x35 against 0x34, so a comparison that stopped early would
        // miss it.
        if (!k.rightCode) wizard.choices->idCode[15] = 0x35;
        wizard.choices->forgetIdCode = true;
        EXPECT_EQ(Click(), k.outcome);
        const auto frames = Wire(0x0E);
        ASSERT_EQ(frames.size(), k.asked ? 1u : 0u);
        if (k.asked) {
            // 22 bytes are 4 of header and 0x12 = 18 of payload: 0x01, 0x00 and the 16 bytes of
            // the code.
            EXPECT_EQ(frames[0].size(), 22u);
            EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 6),
                      (Bytes{0xAA, 0x0E, 0x12, 0x00, 0x01, 0x00}));
            EXPECT_EQ(Bytes(frames[0].begin() + 6, frames[0].end()),
                      Bytes(wizard.choices->idCode.begin(), wizard.choices->idCode.end()));
        }
        // A null message marks the cases that connect, so it also decides the expected state.
        EXPECT_EQ(box->settings.ProgramStateEntered, k.message ? 0 : 1);
        if (k.message) {
            EXPECT_EQ(messages.Last(), k.message);
            EXPECT_EQ(messages.shown.back().caption, "INFO");
        } else {
            EXPECT_TRUE(messages.shown.empty()) << messages.Last();
        }
    }
}

// Each step's message when its reply does not come; the Connect stops there.
TEST_F(ConnectRXTest, EachStepsMessageWhenItsReplyIsMissing) {
    std::array<uint8_t, 16> code{};
    // One row for each command of the sequence after the supply frame, with 0x0E added.
    struct Case {
        uint8_t code;
        const char* message;
    } cases[] = {
        {0x01, "Target board connect error!"},
        {0x02, "Target board connect error!"},
        {0x03, "Target board connect error!"},
        {0x04, "Target board connect is abnormal!"},
        {0x05, "Clock Mode Selection Err!"},
        {0x06, "Inquiry on Frequency Multipliers Err!"},
        {0x07, "Inquiry on Operation Frequency Err!"},
        {0x09, "Inquiry on User Boot ROM Information Err!"},
        {0x0A, "Inquiry on User ROM Information Err!"},
        {0x40, "Target board connect is abnormal!"},
        {0x41, "Target board connect is abnormal!"},
        {0x0B, "Target board connect is abnormal!"},
        {0x0C, "Target board connect is abnormal!"},
        {0x08, "Target board connect is abnormal!"},
        {0x0D, "Target board connect is abnormal!"},
        {0x0E, "Target board connect error!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.code));
        Restart();
        auto c = RX(sim::TargetKind::RX61x);
        // Every case has the target ask for the code, since otherwise 0x0E would never be sent and
        // its row could not fail.
        c.rxIdCode = code;
        Target(c);
        wizard.choices->idCode = code;
        sim::Fault silent;
        // With nothing but the code set, the fault leaves that command unanswered.
        silent.code = k.code;
        simulator->AddFault(silent);
        EXPECT_EQ(Click(), ConnectOutcome::Failed);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.Last(), k.message);
        EXPECT_EQ(messages.shown.back().caption, "INFO");
        EXPECT_EQ(FailedStep(), k.code) << "nothing but the supply frame is sent after the step";
        EXPECT_FALSE(box->settings.TargetConnected);
        EXPECT_FALSE(box->settings.ProgramStateEntered);
        EXPECT_EQ(Window().connectText, "Connect");
    }
}

// A refused reply stops the Connect as abnormal and leaves the flash map it would have
// changed as it was.
TEST_F(ConnectRXTest, RefusedRepliesStoreNothing) {
    // Builds a reply whose length is right and whose block count alone is too high: 25 bytes are
    // the form byte 0xDD and six 32-bit values, high byte first. The counts 2000 and 1 add up to
    // 2001.
    auto tooMany = [] {
        Bytes r{0x55, 0x0B, 25, 0x00, 0xDD};
        for (uint32_t v : {0u, 0x800u, 2000u, 0u, 0x400u, 1u})
            for (int i = 24; i >= 0; i -= 8) r.push_back(static_cast<uint8_t>(v >> i));
        r.push_back(0);
        return r;
    }();
    // The first two replies break their own counts differently. Six records fill the 13 bytes
    // correctly (1 + 6 x 2) but are too many; the second announces 2 areas, yet its 9 bytes hold
    // the count and one pair of addresses.
    struct Case {
        const char* name;
        uint8_t code;
        Bytes reply;
    } cases[] = {
        {"six device records", 0x02,
         Bytes{0x55, 0x02, 13, 0x00, 6, 1, 'a', 1, 'b', 1, 'c', 1, 'd', 1, 'e', 1, 'f', 0}},
        {"user area count disagrees", 0x0A,
         Bytes{0x55, 0x0A, 9, 0x00, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"2001 uniform blocks", 0x0B, tooMany},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Restart();
        auto c = RX(sim::TargetKind::RX61x);
        c.rxReplies[k.code] = k.reply;
        Target(c);
        // Marker values that no reply here would produce, so an unwanted store shows up.
        box->settings.BlockCount = 7;
        box->settings.CodeFlashEnd = 0x1234;
        EXPECT_EQ(Click(), ConnectOutcome::Failed);
        EXPECT_EQ(messages.Last(), "Target board connect is abnormal!");
        EXPECT_EQ(FailedStep(), k.code);
        EXPECT_EQ(box->settings.BlockCount, 7);
        // By step 0x0B the reply to 0x0A has been accepted and may have stored a new end address,
        // so the marker is checked only for the earlier steps.
        if (k.code != 0x0B) {
            EXPECT_EQ(box->settings.CodeFlashEnd, 0x1234u);
        }
    }
}

// The simulator's command-line description of an RX target, as pellox-sim and --simulate
// take it, connects as described.
TEST_F(ConnectRXTest, TheSimulatorsOptionsDescribeTheTarget) {
    const char* argv[] = {"pellox-sim",
                          "--target",
                          "rx61x",
                          "--rx-blocks",
                          "uniform",
                          "--no-data-area",
                          "--target-id-code",
                          "FFFFFFFFFFFFFFFFFFFFFFFFFFFF1234",
                          "--refused-device-first"};
    sim::SimOptions options;
    std::string error;
    // The count of 9 includes the program name, as in main, and must follow any change to the
    // array.
    ASSERT_TRUE(ParseSimOptions(9, const_cast<char**>(argv), options, error)) << error;
    Target(sim::MakeTargetConfig(options.target));
    // The same code as in the hexadecimal option above: fourteen bytes 0xFF, then 0x12 and 0x34.
    wizard.choices->idCode.fill(0xFF);
    wizard.choices->idCode[14] = 0x12;
    wizard.choices->idCode[15] = 0x34;
    ASSERT_EQ(Click(), ConnectOutcome::Connected) << messages.Last();
    // The refused record comes first, so a second offer is needed before the target accepts.
    EXPECT_EQ(Wire(0x03).size(), 2u);
    EXPECT_TRUE(Wire(0x41).empty());
    EXPECT_EQ(Wire(0x0E).size(), 1u);
    EXPECT_EQ(box->settings.RXBlockInfoForm, 0xDD);
    EXPECT_EQ(box->settings.BlockCount, 32);
    EXPECT_EQ(box->settings.DataFlashEnd, 0u);

    // The option to drop the data area belongs to RX targets; with rl78 the parser has to reject
    // it.
    const char* wrong[] = {"pellox-sim", "--target", "rl78", "--no-data-area"};
    sim::SimOptions rl78;
    EXPECT_FALSE(ParseSimOptions(4, const_cast<char**>(wrong), rl78, error));
}

}  // namespace
}  // namespace pellox
