#include "session/wizard_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/wizard_choices.h"
#include "support/recording_messages.h"

namespace pellox {
namespace {

using testing::RecordingMessages;
// The page's three choices, top to bottom.
constexpr int kFirst = 0;
constexpr int kSecond = 1;
constexpr int kThird = 2;

// Hidden radios are left out, so the result is what the user could pick, top to bottom; it is
// empty on a page without choices, such as the ID page.
std::vector<std::string> VisibleRadioTexts(const WizardModel& w) {
    std::vector<std::string> texts;
    for (const auto& r : w.radios) {
        if (r.visible) texts.push_back(r.text);
    }
    return texts;
}

// Gives the index of the first checked radio, or -1 when none is checked. Visibility is not looked
// at, so a test that cares about it has to check it separately.
int CheckedRadio(const WizardModel& w) {
    for (int i = 0; i < 3; ++i) {
        if (w.radios[i].checked) return i;
    }
    return -1;
}

// Chooses family and group on the first two pages and goes on to the supply page.
void ChooseGroup(WizardModel& w, uint8_t groupCode) {
    // The family number is also the radio's index on the first page, and the low digit of the code
    // is the index on the group page. RX65x, 0x22, is family 1 and position 2: the second radio,
    // then the third. The family has to come first, because the group page offers that family's
    // groups.
    w.Choose(FamilyOfGroup(groupCode));
    w.Next();
    w.Choose(groupCode & 0x0F);
    w.Next();
}

TEST(WizardModel, OpeningShowsTheChipTypePage) {
    SessionSettings s;
    RecordingMessages m;
    WizardModel w(s, m);
    EXPECT_EQ(w.Page(), wizard_page::kChipType);
    EXPECT_EQ(w.prompt.text, "Please select chip type");
    EXPECT_EQ(VisibleRadioTexts(w), (std::vector<std::string>{"RL78", "RX", "RA"}));
    EXPECT_EQ(CheckedRadio(w), kFirst);  // a fresh start preselects RL78
    EXPECT_TRUE(w.next.visible);
    EXPECT_FALSE(w.ok.visible || w.back.visible || w.idEdit.visible || w.clockEdit.visible ||
                 w.characterBox.visible || w.mhz.visible || w.clockLabel.visible);
    // The forget button does not exist yet: it is made when the ID page is first entered, so this
    // flag is separate from the button's visibility.
    EXPECT_FALSE(w.forgetIdCreated);
    // The edits hold their presets while still hidden. 32 hex digits make the 16 bytes of an ID
    // code, here all 0xFF, and two characters are enough for a clock of up to 20 MHz.
    EXPECT_EQ(w.idEdit.text, std::string(32, 'F'));
    EXPECT_EQ(w.idEdit.limit, 32u);
    EXPECT_EQ(w.clockEdit.text, "12");
    EXPECT_EQ(w.clockEdit.limit, 2u);

    // A second wizard over the same settings opens on the family stored there, not on the first
    // radio.
    s.TargetFamily = family::kRA;
    WizardModel again(s, m);
    EXPECT_EQ(CheckedRadio(again), kThird);
}

// One group's way through the pages. Pages count from 0: chip type, group, supply, mode, bit rate,
// ID code. So 2 ends on the supply page, 4 on the bit rate page and 5 on the ID page.
struct SequenceCase {
    uint8_t group;
    uint8_t lastPage;
    std::vector<std::string> modeTexts;  // radios of the mode page; empty when not visited
    bool clock;                          // clock fields on the ID page
};

TEST(WizardModel, PageSequenceOfEachGroup) {
    const std::vector<SequenceCase> cases = {
        {group::kRL78, 4, {"SCI Mode", "FINE Mode"}, false},
        {group::kRL78G10, 2, {}, false},
        {group::kRX1xx, 5, {"SCI Mode", "FINE Mode"}, true},
        {group::kRX61x, 5, {"SCI Mode"}, true},
        {group::kRX65x, 5, {"SCI Mode", "FINE Mode"}, true},
        {group::kRA2, 5, {"SCI Mode"}, false},
        {group::kRA4, 5, {"SCI Mode"}, false},
        {group::kRA6, 5, {"SCI Mode"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GroupLabel(c.group));
        SessionSettings s;
        // SCI and 500000 are stored first because both differ from what RL78G10 fixes; the checks
        // for that group below would prove nothing if its own values were already there.
        s.InterfaceMode = kInterfaceSci;
        s.BitRate = 500000;
        RecordingMessages m;
        WizardModel w(s, m);
        ChooseGroup(w, c.group);
        EXPECT_EQ(s.TargetGroup, c.group);
        // The walk starts on the supply page, where ChooseGroup stops, and ends where Next is
        // hidden. For RL78G10 that is the supply page itself, so the body does not run. OK and the
        // summary must stay hidden until then, which makes the last page the one place to finish.
        while (w.next.visible) {
            EXPECT_FALSE(w.ok.visible) << "page " << int(w.Page());
            EXPECT_FALSE(w.summary.visible) << "page " << int(w.Page());
            if (w.Page() == wizard_page::kMode) {
                EXPECT_EQ(VisibleRadioTexts(w), c.modeTexts);
            }
            w.Next();
        }
        EXPECT_EQ(w.Page(), c.lastPage);
        EXPECT_EQ(w.LastPage(), c.lastPage);
        EXPECT_TRUE(w.ok.visible);
        EXPECT_TRUE(w.summary.visible);
        EXPECT_TRUE(w.back.visible);
        // Groups that end on the ID page show its edits in place of radios, and the clock fields
        // for the RX groups alone. For the others the forget button must not even have been
        // created.
        if (c.lastPage == wizard_page::kIdCode) {
            EXPECT_TRUE(w.idEdit.visible && w.characterBox.visible && w.forgetId.visible);
            EXPECT_EQ(VisibleRadioTexts(w), std::vector<std::string>{});
            EXPECT_EQ(w.prompt.text, "Please input ID code");
            EXPECT_EQ(w.clockEdit.visible, c.clock);
            EXPECT_EQ(w.mhz.visible, c.clock);
            EXPECT_EQ(w.clockLabel.visible, c.clock);
        } else {
            EXPECT_FALSE(w.idEdit.visible || w.clockEdit.visible || w.forgetIdCreated);
        }
        if (c.group == group::kRL78G10) {
            // Mode and bit rate are fixed whatever was stored before.
            EXPECT_EQ(s.InterfaceMode, kInterfaceFine);
            EXPECT_EQ(s.BitRate, 115200u);
        }
        if (c.modeTexts.size() == 1) {
            EXPECT_EQ(s.InterfaceMode, kInterfaceSci);
        }
    }
}

TEST(WizardModel, RadioClicksStoreAtOnce) {
    SessionSettings s;
    RecordingMessages m;
    WizardModel w(s, m);
    w.Choose(kSecond);
    EXPECT_EQ(s.TargetFamily, family::kRX);
    // Choosing a family also stores a group, the family's first, before the group page is opened.
    // Family and group therefore agree even if the wizard goes no further.
    EXPECT_EQ(s.TargetGroup, group::kRX1xx);
    w.Next();
    EXPECT_EQ(w.prompt.text, kGroupPrompt);
    EXPECT_EQ(VisibleRadioTexts(w),
              (std::vector<std::string>{"RX1xx-RX2xx", "RX61x-RX64x", "RX65x-RX72x"}));
    w.Choose(kThird);
    EXPECT_EQ(s.TargetGroup, group::kRX65x);
    w.Next();
    EXPECT_EQ(VisibleRadioTexts(w),
              (std::vector<std::string>{"Output 5V", "Output 3V", "Do not output"}));
    w.Choose(kThird);
    EXPECT_EQ(s.PowerOutput, kPowerOutputOff);
    EXPECT_EQ(CheckedRadio(w), kThird);
    w.Next();
    w.Choose(kFirst);
    EXPECT_EQ(s.InterfaceMode, kInterfaceSci);
    w.Next();
    EXPECT_EQ(w.prompt.text, "Please select BaudRate");
    w.Choose(kThird);
    EXPECT_EQ(s.BitRate, 500000u);
    w.Next();
    w.Choose(kFirst);  // hidden on the ID page: nothing happens
    // The first radio of the bit rate page stands for 115200, so an unchanged 500000 shows that
    // the click did not act on the page just left.
    EXPECT_EQ(s.BitRate, 500000u);
}

TEST(WizardModel, ForwardEntryResetsTheSupplyAndBackKeepsIt) {
    for (uint8_t g : {group::kRL78, group::kRA4}) {
        SessionSettings s;
        RecordingMessages m;
        WizardModel w(s, m);
        ChooseGroup(w, g);
        // The supply preselected on entry depends on the family: 5 V for RL78, 3 V for RA.
        const uint8_t preset = g == group::kRL78 ? kPowerOutput5V : kPowerOutput3V;
        EXPECT_EQ(s.PowerOutput, preset);
        // "Do not output" is neither family's preset, so a kept choice and a reset one can be told
        // apart in the checks below.
        w.Choose(kThird);
        w.Next();  // mode page
        w.Back();  // <Back on page 3 goes to page 2 and shows the stored supply
        EXPECT_EQ(w.Page(), wizard_page::kSupply);
        EXPECT_EQ(s.PowerOutput, kPowerOutputOff);
        EXPECT_EQ(CheckedRadio(w), kThird);
        EXPECT_EQ(w.prompt.text, "Please select output power");
        // Back to the group page and forward again enters the supply page from the front, which
        // drops the choice. Coming back from the mode page, as above, keeps it.
        w.Back();
        w.Next();  // forward again: the family's default
        EXPECT_EQ(s.PowerOutput, preset);
        EXPECT_EQ(CheckedRadio(w), preset == kPowerOutput5V ? kFirst : kSecond);
    }
}

TEST(WizardModel, GroupPageKeepsTheStoredGroupForward) {
    SessionSettings s;
    s.TargetFamily = family::kRA;
    s.TargetGroup = group::kRA4;
    RecordingMessages m;
    WizardModel w(s, m);
    // One Next is enough: the family comes from the settings, so the chip type page already has RA
    // checked.
    w.Next();
    EXPECT_EQ(CheckedRadio(w), kSecond);
    EXPECT_EQ(w.radios[1].text, "RA4");
    EXPECT_EQ(s.TargetGroup, group::kRA4);

    // A group of another family (or none, after Disconnect) becomes the first group.
    s.TargetFamily = family::kRX;
    s.TargetGroup = group::kRA6;
    WizardModel rx(s, m);
    rx.Next();
    EXPECT_EQ(CheckedRadio(rx), kFirst);
    // The group is replaced in the settings as well as on the page; otherwise an RA code would
    // stay stored beside the RX family.
    EXPECT_EQ(s.TargetGroup, group::kRX1xx);
}

TEST(WizardModel, BackToTheGroupPageReturnsRL78ToItsFirstGroup) {
    SessionSettings s;
    RecordingMessages m;
    WizardModel w(s, m);
    // RL78G10 ends on the supply page, so a single Back leads from the last page to the group
    // page.
    ChooseGroup(w, group::kRL78G10);
    EXPECT_FALSE(w.next.visible);
    w.Back();
    EXPECT_EQ(w.Page(), wizard_page::kGroup);
    // The stored group falls back to RL78 although RL78G10 was chosen, and the checked radio
    // follows it. A user who wants RL78G10 has to choose it again.
    EXPECT_EQ(s.TargetGroup, group::kRL78);
    EXPECT_EQ(CheckedRadio(w), kFirst);
    // RL78 has two groups, so the third radio has no text to offer and is hidden.
    EXPECT_FALSE(w.radios[2].visible);
    EXPECT_FALSE(w.ok.visible);
    EXPECT_TRUE(w.next.visible);  // the page keeps its way forward
    w.Back();
    EXPECT_EQ(w.Page(), wizard_page::kChipType);
    EXPECT_FALSE(w.back.visible);
    w.Back();  // a <Back on page 0 (where it is hidden) only rebuilds it
    EXPECT_EQ(w.Page(), wizard_page::kChipType);
    EXPECT_EQ(CheckedRadio(w), kFirst);
}

TEST(WizardModel, BackFromTheIdPageHidesItsControlsAndShowsTheStoredBitRate) {
    SessionSettings s;
    RecordingMessages m;
    WizardModel w(s, m);
    ChooseGroup(w, group::kRX1xx);
    w.Next();
    w.Next();
    // Any choice other than the preselected 250000 would do: after Back it shows that the page was
    // filled from the stored rate and not from the preset.
    w.Choose(kThird);  // 500000
    w.Next();
    ASSERT_EQ(w.Page(), wizard_page::kIdCode);
    w.Back();
    EXPECT_EQ(w.Page(), wizard_page::kBitRate);
    EXPECT_EQ(CheckedRadio(w), kThird);
    EXPECT_FALSE(w.forgetId.visible || w.idEdit.visible || w.clockEdit.visible ||
                 w.characterBox.visible || w.mhz.visible || w.clockLabel.visible || w.ok.visible);
    EXPECT_TRUE(w.next.visible);
    // The flag tells that the button was created, not that it is on show, so it stays true once
    // the ID page has been visited.
    EXPECT_TRUE(w.forgetIdCreated);
}

TEST(WizardModel, CharacterBoxEmptiesTheEditAndSetsItsLimit) {
    SessionSettings s;
    RecordingMessages m;
    WizardModel w(s, m);
    ChooseGroup(w, group::kRA2);
    w.Next();
    w.Next();
    w.Next();
    // Switching the form empties the edit, since the same text means other bytes in the other
    // form. The limit changes with it, and both limits stand for 16 bytes: 16 characters, or 32
    // hex digits.
    w.ClickCharacterBox();
    EXPECT_TRUE(w.characterBox.checked);
    EXPECT_EQ(w.idEdit.text, "");
    EXPECT_EQ(w.idEdit.limit, 16u);
    // SetIdText cuts to the current limit: 20 characters leave 16 here, and 40 hex digits leave 32
    // after the switch back.
    w.SetIdText(std::string(20, 'x'));
    EXPECT_EQ(w.idEdit.text, std::string(16, 'x'));
    w.ClickCharacterBox();
    EXPECT_EQ(w.idEdit.text, "");
    EXPECT_EQ(w.idEdit.limit, 32u);
    w.SetIdText(std::string(40, '1'));
    EXPECT_EQ(w.idEdit.text.size(), 32u);
}

TEST(WizardModel, ForgetIdButtonTogglesTheFlag) {
    SessionSettings s;
    RecordingMessages m;
    WizardModel w(s, m);
    ChooseGroup(w, group::kRA6);
    w.Next();
    w.Next();
    // Two steps on from the supply page is the bit rate page, the last one before the button is
    // created.
    ASSERT_FALSE(w.forgetIdCreated);
    w.Next();
    EXPECT_TRUE(w.forgetIdCreated);
    EXPECT_EQ(w.forgetId.text, "Forget the ID code");
    EXPECT_FALSE(w.forgetId.checked);
    // Like a radio, the button stores its mark at once and does not wait for Ok; each further
    // click turns it over.
    w.ClickForgetId();
    EXPECT_EQ(s.ForgetIDCode, 1);
    EXPECT_TRUE(w.forgetId.checked);
    w.Back();
    w.Next();  // shown again with the stored mark
    EXPECT_TRUE(w.forgetId.visible);
    EXPECT_TRUE(w.forgetId.checked);
    w.ClickForgetId();
    EXPECT_EQ(s.ForgetIDCode, 0);
    EXPECT_FALSE(w.forgetId.checked);
}

// One press of OK on the last page: what is typed, the replies queued for the questions, the
// messages that must appear in this order, and the result. A refused case leaves idCode empty, as
// it is not compared.
struct OkCase {
    const char* name;
    uint8_t group;
    bool characters;
    std::string id;
    std::string clock;
    std::vector<Answer> answers;
    std::vector<Message> expected;
    bool accepted;
    std::vector<uint8_t> idCode;  // checked when accepted
    uint16_t externalClock;       // checked when accepted and RX
};

// Builds a 16-byte code from its two ends with 0xFF between. Ff({}, {0x12, 0x34}) is 14 bytes of
// 0xFF, then 12 34; Ff({0x41, 0x42, 0x43}) is those three, then 13 of 0xFF. Head and tail together
// must not exceed 16 bytes, or the resize would cut the head.
std::vector<uint8_t> Ff(std::vector<uint8_t> head, std::vector<uint8_t> tail = {}) {
    std::vector<uint8_t> code = std::move(head);
    code.resize(16 - tail.size(), 0xFF);
    code.insert(code.end(), tail.begin(), tail.end());
    return code;
}

// The order shows in the cases that break two rules, where the first failure alone is told. The
// clock comes before the ID ("clock before id"), hex digits before an even length ("G" is told as
// not hex), and the length before the question about filling ("123" asks nothing).
TEST(WizardModel, OkChecksInOrder) {
    const Message hexQuestion = Question("Input ID < 16 bytes.\nUse OxFF to fill higher bytes?");
    const Message charQuestion = Question("Input ID < 16 bytes.\nUse 0xFF to fill higher bytes?");
    const Message notHex = Error("Please input with HEX format!");
    const Message odd = Error("Please input with completed byte!");
    const Message range = Error("Please input external clock 1 ~ 20MHz!");
    const Message noClock = Info("Please input external clock!");
    const Message noId = Warning("You haven't input ID yet!", Icon::Error);
    const std::string f32(32, 'F');
    // A short hex code goes to the end of the 16 bytes and a short character code to the start,
    // with 0xFF in the rest. Character input skips the hex and even-length checks, so "ABC" is
    // accepted after its question. For the clock the leading digits count: "7M" gives 7, "x" is
    // out of range, and an empty text has a message of its own.
    const std::vector<OkCase> cases = {
        {"default accepted", group::kRA2, false, f32, "", {}, {}, true, Ff({}), 0},
        {"hex 1234",
         group::kRA2,
         false,
         "1234",
         "",
         {Answer::Yes},
         {hexQuestion},
         true,
         Ff({}, {0x12, 0x34}),
         0},
        {"hex 1234 declined",
         group::kRA2,
         false,
         "1234",
         "",
         {Answer::No},
         {hexQuestion},
         false,
         {},
         0},
        {"odd", group::kRA2, false, "123", "", {}, {odd}, false, {}, 0},
        {"not hex before length", group::kRA2, false, "12G4", "", {}, {notHex}, false, {}, 0},
        {"not hex odd", group::kRA2, false, "G", "", {}, {notHex}, false, {}, 0},
        {"lower case hex",
         group::kRA2,
         false,
         "00112233445566778899aabbccddeeff",
         "",
         {},
         {},
         true,
         {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,
          0xFF},
         0},
        {"empty id", group::kRA2, false, "", "", {}, {noId}, false, {}, 0},
        {"chars ABC",
         group::kRA2,
         true,
         "ABC",
         "",
         {Answer::Yes},
         {charQuestion},
         true,
         Ff({0x41, 0x42, 0x43}),
         0},
        {"chars ab",
         group::kRA2,
         true,
         "ab",
         "",
         {Answer::Yes},
         {charQuestion},
         true,
         Ff({0x61, 0x62}),
         0},
        {"16 chars",
         group::kRA2,
         true,
         "0123456789ABCDEF",
         "",
         {},
         {},
         true,
         {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'},
         0},
        {"chars declined",
         group::kRA2,
         true,
         "ABC",
         "",
         {Answer::No},
         {charQuestion},
         false,
         {},
         0},
        {"clock 0", group::kRX1xx, false, f32, "0", {}, {range}, false, {}, 0},
        {"clock 21", group::kRX1xx, false, f32, "21", {}, {range}, false, {}, 0},
        {"clock letter", group::kRX1xx, false, f32, "x", {}, {range}, false, {}, 0},
        {"clock negative", group::kRX1xx, false, f32, "-1", {}, {range}, false, {}, 0},
        {"clock empty", group::kRX1xx, false, f32, "", {}, {noClock}, false, {}, 0},
        {"clock 1", group::kRX1xx, false, f32, "1", {}, {}, true, Ff({}), 1},
        {"clock 20", group::kRX65x, false, f32, "20", {}, {}, true, Ff({}), 20},
        {"clock digits then letter", group::kRX61x, false, f32, "7M", {}, {}, true, Ff({}), 7},
        {"clock before id", group::kRX1xx, false, "", "0", {}, {range}, false, {}, 0},
        {"ra ignores clock", group::kRA4, false, f32, "", {}, {}, true, Ff({}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionSettings s;
        s.IDCode.fill(0x5A);  // a stored code that a refusal must leave alone
        // 9 is no case's expected clock, so an accepted RX case proves that the value came from
        // the edit.
        s.ExternalClock = 9;
        RecordingMessages m;
        m.answers.assign(c.answers.begin(), c.answers.end());
        WizardModel w(s, m);
        ChooseGroup(w, c.group);
        while (w.next.visible) w.Next();
        // The box has to be clicked before the text is set: the click empties the edit and changes
        // its limit.
        if (c.characters) w.ClickCharacterBox();
        w.SetIdText(c.id);
        w.SetClockText(c.clock);
        EXPECT_EQ(w.Ok(), c.accepted);
        // Stops the case here when the counts differ, because the loop below indexes both lists.
        // Equal counts also rule out an extra message.
        ASSERT_EQ(m.shown.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(m.shown[i].text, c.expected[i].text);
            EXPECT_EQ(m.shown[i].caption, c.expected[i].caption);
            EXPECT_EQ(m.shown[i].icon, c.expected[i].icon);
            EXPECT_EQ(m.shown[i].yesNo, c.expected[i].yesNo);
        }
        if (c.accepted) {
            EXPECT_EQ(std::vector<uint8_t>(s.IDCode.begin(), s.IDCode.end()), c.idCode);
            if (FamilyOfGroup(c.group) == family::kRX) {
                EXPECT_EQ(s.ExternalClock, c.externalClock);
            }
        } else {
            // Both ends are checked because a short hex code fills the end and a short character
            // code the start; either would show if the code were stored before the refusal.
            EXPECT_EQ(s.IDCode[0], 0x5A);
            EXPECT_EQ(s.IDCode[15], 0x5A);
            EXPECT_EQ(w.Page(), wizard_page::kIdCode);  // the dialog stays open
        }
    }
}

TEST(WizardModel, RL78OkAsksNothingAndKeepsIdAndClock) {
    SessionSettings s;
    // RL78 has no ID page, so there is nothing to take these two values from, and Ok has to leave
    // them as stored.
    s.IDCode.fill(0x33);
    s.ExternalClock = 8;
    RecordingMessages m;
    WizardModel w(s, m);
    ChooseGroup(w, group::kRL78);
    EXPECT_FALSE(w.Ok());  // OK is not offered before the last page
    w.Next();
    w.Next();
    EXPECT_TRUE(w.Ok());
    EXPECT_TRUE(m.shown.empty());
    EXPECT_EQ(s.IDCode[0], 0x33);
    EXPECT_EQ(s.ExternalClock, 8);
}

// The last page sums up the choices, and follows a change made on it.
TEST(WizardModel, TheLastPageSumsUpTheChoices) {
    struct Case {
        uint8_t group;
        int lastPageChoice;  // chosen on the last page (-1: none)
        const char* summary;
    };
    // The same radio means something else on each last page: the third is "Do not output" on
    // RL78G10's supply page and 500000 bps on RL78's bit rate page. RX61x ends on the ID page,
    // which has no radios, hence -1.
    const Case cases[] = {
        {group::kRL78G10, kThird,
         "Chosen: RL78 family, group RL78G10/R7F80xx,\nno supply from the Pellox, FINE Mode, "
         "115200 bps."},
        {group::kRL78, kThird,
         "Chosen: RL78 family, group RL78,\nsupply 5 V, FINE Mode, 500000 bps."},
        {group::kRX61x, -1,
         "Chosen: RX family, group RX61x-RX64x,\nsupply 3 V, SCI Mode, 250000 bps."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GroupLabel(c.group));
        SessionSettings s;
        RecordingMessages m;
        WizardModel w(s, m);
        ChooseGroup(w, c.group);
        while (w.next.visible) w.Next();
        // The summary was already shown when the page was entered, so this choice checks that it
        // is written anew and does not keep the preselected value.
        if (c.lastPageChoice >= 0) w.Choose(c.lastPageChoice);
        EXPECT_TRUE(w.summary.visible);
        EXPECT_EQ(w.summary.text, c.summary);
        w.Back();
        EXPECT_FALSE(w.summary.visible);
    }
}

// The arrow keys move the choice among the visible radios, round the end, and store it.
TEST(WizardModel, MovingTheChoiceClicksTheNextVisibleRadio) {
    SessionSettings s;
    RecordingMessages m;
    WizardModel w(s, m);
    // The result is the index of the radio now checked. The move counts as a click, so the family
    // is stored without a call of Choose.
    EXPECT_EQ(w.MoveChoice(+1), kSecond);
    EXPECT_EQ(s.TargetFamily, family::kRX);
    EXPECT_EQ(w.MoveChoice(+1), kThird);
    EXPECT_EQ(w.MoveChoice(+1), kFirst);  // round the end
    EXPECT_EQ(w.MoveChoice(-1), kThird);
    EXPECT_EQ(s.TargetFamily, family::kRA);
    w.Next();
    w.Next();
    w.Next();
    ASSERT_EQ(w.Page(), wizard_page::kMode);  // RA: "SCI Mode" alone
    // With one visible radio the move goes round to the same one and still gives its index; -1 is
    // kept for a page without any.
    EXPECT_EQ(w.MoveChoice(+1), kFirst);
    EXPECT_EQ(CheckedRadio(w), kFirst);
    w.Next();
    w.Next();
    ASSERT_EQ(w.Page(), wizard_page::kIdCode);
    EXPECT_EQ(w.MoveChoice(+1), -1);  // no choices on the ID page
}

// What the wizard remembers of a family is preselected page by page; what it cannot offer
// (a group of another family, a supply or bit rate it does not know, a clock that is not
// a number) is left out.
TEST(WizardModel, RememberedChoicesArePreselected) {
    // The last used family preselects the first page; each further page takes its preselection
    // from the entry of the family then chosen.
    WizardMemory memory;
    memory.family = family::kRX;
    memory.families[family::kRX] =
        FamilyChoices{group::kRX65x, kPowerOutput5V, kInterfaceSci, 500000, "16"};
    SessionSettings s;
    RecordingMessages m;
    WizardModel w(s, m, &memory);
    EXPECT_EQ(CheckedRadio(w), kSecond);
    w.Next();
    EXPECT_EQ(CheckedRadio(w), kThird);
    w.Next();
    EXPECT_EQ(CheckedRadio(w), kFirst);  // 5 V, where RX would preselect 3 V
    w.Next();
    EXPECT_EQ(CheckedRadio(w), kFirst);  // SCI
    w.Next();
    EXPECT_EQ(CheckedRadio(w), kThird);  // 500000 bps
    w.Next();
    EXPECT_EQ(w.clockEdit.text, "16");
    // The ID code is not among the remembered choices, so its edit opens with the usual preset.
    EXPECT_EQ(w.idEdit.text, std::string(32, 'F'));
    ASSERT_TRUE(w.Ok());
    EXPECT_EQ(s.TargetGroup, group::kRX65x);
    EXPECT_EQ(s.PowerOutput, kPowerOutput5V);
    EXPECT_EQ(s.InterfaceMode, kInterfaceSci);
    EXPECT_EQ(s.BitRate, 500000u);
    EXPECT_EQ(s.ExternalClock, 16);

    // Another family takes its own memory; nonsense in it is passed over.
    memory.families[family::kRA] = FamilyChoices{group::kRX1xx, 77, 9, 12345, "x"};
    SessionSettings fresh;
    WizardModel ra(fresh, m, &memory);
    // The first page opens on RX, the remembered family, so RA is chosen by hand to bring its own
    // entry into play.
    ra.Choose(kThird);
    ra.Next();
    EXPECT_EQ(CheckedRadio(ra), kFirst);  // the family's first group
    ra.Next();
    EXPECT_EQ(CheckedRadio(ra), kSecond);  // RA's own 3 V
    ra.Next();
    ra.Next();
    EXPECT_EQ(CheckedRadio(ra), kSecond);  // 250000 bps
    EXPECT_EQ(fresh.BitRate, 250000u);

    // A choice made in this run wins over the memory when its page is entered again.
    SessionSettings again;
    // Four steps from the chip type page lead to the bit rate page, with RX's remembered 500000
    // preselected.
    WizardModel rx(again, m, &memory);
    rx.Next();
    rx.Next();
    rx.Next();
    rx.Next();
    rx.Choose(kFirst);  // 115200 bps
    // Back and Next enter the page anew. The remembered 500000 would check the third radio, so the
    // first one shows that the stored choice was used.
    rx.Back();
    rx.Next();
    EXPECT_EQ(CheckedRadio(rx), kFirst);
    EXPECT_EQ(again.BitRate, 115200u);
}

TEST(WizardModel, TheMemoryKeepsEachFamilysLastChoices) {
    WizardMemory memory;
    SessionSettings s;
    s.TargetFamily = family::kRA;
    s.TargetGroup = group::kRA6;
    s.PowerOutput = kPowerOutputOff;
    s.InterfaceMode = kInterfaceSci;
    s.BitRate = 115200;
    // The clock text is passed for every family but kept for RX alone: the "12" given here with RA
    // comes back as an empty text below, while the "8" given with RX stays.
    memory.Remember(s, "12");
    s.TargetFamily = family::kRX;
    s.TargetGroup = group::kRX1xx;
    // The second call changes the last used family and RX's entry; RA's entry must come through
    // unchanged.
    memory.Remember(s, "8");
    EXPECT_EQ(memory.family, family::kRX);
    ASSERT_TRUE(memory.Of(family::kRA));
    EXPECT_EQ(*memory.Of(family::kRA),
              (FamilyChoices{group::kRA6, kPowerOutputOff, kInterfaceSci, 115200, ""}));
    EXPECT_EQ(memory.Of(family::kRX)->clock, "8");
    // A family never remembered gives a null pointer, and so does a number that is no family, so a
    // caller can ask with any value and has to test the result.
    EXPECT_EQ(memory.Of(family::kRL78), nullptr);
    EXPECT_EQ(memory.Of(200), nullptr);
}

TEST(ApplyWizardChoices, AcceptedChoicesLandInTheSettings) {
    SessionSettings s;
    WizardChoices c;
    c.group = group::kRX65x;
    c.powerOutput = kPowerOutputOff;
    c.interfaceMode = kInterfaceSci;
    c.bitRate = 500000;
    c.clock = "16";
    // One byte in hex goes to the end of the code: byte 15 becomes 0xAB and bytes 0 to 14 are
    // 0xFF.
    c.idCode = "AB";
    c.forgetIdCode = true;
    WizardResult r = ApplyWizardChoices(s, c);
    EXPECT_EQ(r.outcome, WizardOutcome::Accepted) << r.error;
    EXPECT_EQ(s.TargetFamily, family::kRX);
    EXPECT_EQ(s.TargetGroup, group::kRX65x);
    EXPECT_EQ(s.PowerOutput, kPowerOutputOff);
    EXPECT_EQ(s.InterfaceMode, kInterfaceSci);
    EXPECT_EQ(s.BitRate, 500000u);
    EXPECT_EQ(s.ExternalClock, 16);
    EXPECT_EQ(s.IDCode[15], 0xAB);
    EXPECT_EQ(s.IDCode[14], 0xFF);
    EXPECT_EQ(s.ForgetIDCode, 1);
    // The short code's question, answered Yes.
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->text, "Input ID < 16 bytes.\nUse OxFF to fill higher bytes?");
    EXPECT_TRUE(r.message->yesNo);

    // Absent values take the wizard's preselection: FINE, 250000 and 3 V for RX.
    SessionSettings fresh;
    WizardChoices rx;
    rx.group = group::kRX1xx;
    const WizardResult quiet = ApplyWizardChoices(fresh, rx);
    EXPECT_EQ(quiet.outcome, WizardOutcome::Accepted);
    EXPECT_EQ(fresh.PowerOutput, kPowerOutput3V);
    EXPECT_EQ(fresh.InterfaceMode, kInterfaceFine);
    EXPECT_EQ(fresh.BitRate, 250000u);
    EXPECT_EQ(fresh.ExternalClock, 12);
    // With the ID left out no question arises, unlike the one-byte code above, which is accepted
    // but still hands its question back to the caller.
    EXPECT_FALSE(quiet.message);
}

// Two kinds of failure are kept apart. Invalid is a value the wizard's pages could not have
// produced, told in error without a message; Refused is one that could be typed but that OK turns
// down, told with the wizard's own message. Neither may change the settings.
TEST(ApplyWizardChoices, RefusalsAndInvalidValues) {
    struct Case {
        const char* name;
        WizardChoices choices;
        WizardOutcome outcome;
        std::string message;  // the message shown, for refusals
    };
    // Builds the choices for one group and lets the given function set the one or two fields the
    // case is about; everything else stays absent.
    auto with = [](uint8_t g, auto set) {
        WizardChoices c;
        c.group = g;
        set(c);
        return c;
    };
    // The limits of the edits decide between the two kinds: a clock of "100" does not fit in two
    // characters and is Invalid, while "25" fits but is out of range and is Refused. A missing ID
    // is refused only with character input, where the preset code no longer stands in the edit.
    const std::vector<Case> cases = {
        {"unknown group", with(0x12, [](auto&) {}), WizardOutcome::Invalid, ""},
        {"bad supply", with(group::kRL78, [](auto& c) { c.powerOutput = 12; }),
         WizardOutcome::Invalid, ""},
        {"bad rate", with(group::kRL78, [](auto& c) { c.bitRate = 9600; }), WizardOutcome::Invalid,
         ""},
        {"FINE on RA", with(group::kRA2, [](auto& c) { c.interfaceMode = kInterfaceFine; }),
         WizardOutcome::Invalid, ""},
        {"SCI on RL78G10", with(group::kRL78G10, [](auto& c) { c.interfaceMode = 0; }),
         WizardOutcome::Invalid, ""},
        {"rate on RL78G10", with(group::kRL78G10, [](auto& c) { c.bitRate = 500000; }),
         WizardOutcome::Invalid, ""},
        {"id on RL78", with(group::kRL78, [](auto& c) { c.idCode = "00"; }), WizardOutcome::Invalid,
         ""},
        {"clock on RA", with(group::kRA2, [](auto& c) { c.clock = "8"; }), WizardOutcome::Invalid,
         ""},
        {"clock too long", with(group::kRX1xx, [](auto& c) { c.clock = "100"; }),
         WizardOutcome::Invalid, ""},
        {"id too long", with(group::kRA2, [](auto& c) { c.idCode = std::string(33, '0'); }),
         WizardOutcome::Invalid, ""},
        {"17 characters",
         with(group::kRA2,
              [](auto& c) {
                  c.characterInput = true;
                  c.idCode = std::string(17, 'a');
              }),
         WizardOutcome::Invalid, ""},
        {"characters without id", with(group::kRA2, [](auto& c) { c.characterInput = true; }),
         WizardOutcome::Refused, "You haven't input ID yet!"},
        {"clock range", with(group::kRX61x, [](auto& c) { c.clock = "25"; }),
         WizardOutcome::Refused, "Please input external clock 1 ~ 20MHz!"},
        {"not hex", with(group::kRA6, [](auto& c) { c.idCode = "XY"; }), WizardOutcome::Refused,
         "Please input with HEX format!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionSettings s;
        // A copy taken before the call, since the settings are changed in place when the choices
        // are accepted.
        const SessionSettings before = s;
        WizardResult r = ApplyWizardChoices(s, c.choices);
        EXPECT_EQ(r.outcome, c.outcome);
        if (c.outcome == WizardOutcome::Invalid) {
            EXPECT_FALSE(r.error.empty());
            EXPECT_FALSE(r.message);
        } else {
            ASSERT_TRUE(r.message);
            EXPECT_EQ(r.message->text, c.message);
        }
        // A refusal leaves the settings as they were.
        EXPECT_EQ(s.TargetGroup, before.TargetGroup);
        EXPECT_EQ(s.IDCode, before.IDCode);
    }
}

}  // namespace
}  // namespace pellox
