// The target setup wizard as plain state: one page index and the controls of the wizard
// dialog (visible, checked, text), changed by the dialog's handlers. The Qt dialog renders
// it; the command line applies its options with ApplyWizardChoices, which keeps the pages'
// preselections and the checks of OK.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "core/messages.h"
#include "session/session_settings.h"

namespace pellox {

class MessageSink;

namespace wizard_page {
inline constexpr uint8_t kChipType = 0;
inline constexpr uint8_t kGroup = 1;
inline constexpr uint8_t kSupply = 2;
inline constexpr uint8_t kMode = 3;
inline constexpr uint8_t kBitRate = 4;
inline constexpr uint8_t kIdCode = 5;
}  // namespace wizard_page

// The group page sets no prompt of its own in the dialog's resource; ours names the page.
inline constexpr const char* kGroupPrompt = "Please select chip group";
inline constexpr const char* kForgetIdText = "Forget the ID code";
inline constexpr std::size_t kIdHexLimit = 32;
inline constexpr std::size_t kIdCharacterLimit = 16;
inline constexpr std::size_t kClockLimit = 2;
inline constexpr uint16_t kClockMinMhz = 1;
inline constexpr uint16_t kClockMaxMhz = 20;

struct WizardControl {
    bool visible = true;
    bool checked = false;
    std::string text;
    bool operator==(const WizardControl&) const = default;
};

struct WizardEdit {
    bool visible = true;
    std::string text;  // one byte per character, as the box receives it
    std::size_t limit = 0;
};

// What the ID edit's text makes: Ok (a whole code), Short (a code filled with 0xFF, which
// the dialog asks about first), or a refusal.
enum class IdCodeCheck { Ok, Short, Empty, NotHex, OddDigits };
// Reads the ID edit's text into `code`: characters, one byte each, or hexadecimal digits
// right-aligned; unused bytes 0xFF.
IdCodeCheck ReadIdCode(const std::string& text, bool characters,
                       std::array<uint8_t, kIdCodeSize>& code);
// The dialog's message for `check` (the question for Short), or nullopt for Ok.
std::optional<Message> IdCodeMessage(IdCodeCheck check, bool characters);

enum class ClockCheck { Ok, Empty, OutOfRange };
// Reads the clock edit's text (MHz, 1 to 20) into `clock`.
ClockCheck ReadClock(const std::string& text, uint16_t& clock);
std::optional<Message> ClockMessage(ClockCheck check);

inline constexpr const char* kDefaultClockText = "12";

// One remembered set of choices a family, at the family's code.
inline constexpr std::size_t kFamilyCount = std::size(kTargetFamilies);

// What the wizard remembers of one family from the last time it ended with OK for it, so
// that the next run preselects it. Every field is checked again before it is used (the
// memory comes from a settings file that anyone may have edited). The ID code is never
// remembered, nor the choice to forget it.
struct FamilyChoices {
    uint8_t group = group::kNone;
    uint8_t powerOutput = kPowerOutput5V;
    uint8_t interfaceMode = kInterfaceFine;
    uint32_t bitRate = 0;
    std::string clock;  // the clock edit's text (RX)
    bool operator==(const FamilyChoices&) const = default;
};

struct WizardMemory {
    std::optional<uint8_t> family;  // the family of the last run that ended with OK
    std::array<std::optional<FamilyChoices>, kFamilyCount> families;
    bool operator==(const WizardMemory&) const = default;

    // The memory of `family` (nullptr for none, or a code outside the table).
    const FamilyChoices* Of(uint8_t family) const;
    // Takes the choices of a wizard that ended with OK: the settings' family and its
    // choices, the clock edit's text.
    void Remember(const SessionSettings& settings, const std::string& clockText);
};

// The wizard dialog of one run. Every choice is stored in `settings` at the click; the
// typed clock and ID code are checked and stored by Ok().
class WizardModel {
public:
    // With `memory`, the pages preselect what the wizard remembers of the family (a family
    // chosen before, its group, supply, mode, bit rate and clock) where the page offers it.
    WizardModel(SessionSettings& settings, MessageSink& messages,
                const WizardMemory* memory = nullptr);
    WizardModel(const WizardModel&) = delete;
    WizardModel& operator=(const WizardModel&) = delete;

    uint8_t Page() const { return page_; }
    // The last page of the chosen group: OK is offered there.
    uint8_t LastPage() const;

    // Handlers of the dialog's controls.
    // The page's choice `index` (0 the first of its three, 2 the last), as a click on it;
    // a choice the page does not show is ignored.
    void Choose(int index);
    void Next();
    void Back();  // <Back
    // Cancel, Escape and the close box end the wizard on any page without OK; the dialog
    // then sends nothing, and its runner keeps the settings as they were before it opened.
    bool Ok();  // true when the wizard ends; false leaves it on its page
    // Moves the choice of the page's radios by `step` (-1 the one above, +1 the one below)
    // among the visible ones, round the end, as the arrow keys do: the choice that becomes
    // checked is chosen. Returns its index, or -1 when the page has no choices.
    int MoveChoice(int step);
    void ClickCharacterBox();
    void ClickForgetId();
    // Typed text; longer text is cut to the edit's limit, as the edit would.
    void SetIdText(std::string text);
    void SetClockText(std::string text);

    // What the dialog shows: the page's three choices, its prompt, the ID code's edit and
    // its "characters" box, the RX clock's edit with its unit and label, the buttons.
    std::array<WizardControl, 3> radios;
    WizardControl prompt;
    WizardEdit idEdit;
    WizardControl characterBox;
    WizardEdit clockEdit;
    WizardControl mhz;
    WizardControl clockLabel;
    WizardControl ok;
    WizardControl back;
    WizardControl next;
    // "Forget the ID code" exists from the first entry of the ID code page on.
    bool forgetIdCreated = false;
    WizardControl forgetId;
    // On the last page, what the wizard will describe when OK ends it: the family and group,
    // the supply, the interface mode and the bit rate.
    WizardControl summary;

private:
    // Shows the page just entered: with Next> (`backward` false) or with <Back.
    void Enter(bool backward);
    // One function per page.
    void EnterChipTypePage(bool backward);
    void EnterGroupPage(bool backward);
    void EnterSupplyPage(bool backward);
    void EnterModePage(bool backward);
    void EnterBitRatePage(bool backward);
    void EnterIdCodePage();
    void ShowGroupTexts();
    void ShowSupplyTexts();
    void ShowBitRateTexts();
    // The family whose groups the group page offers: RL78 for any code but RX and RA.
    uint8_t OfferedFamily() const;
    void ShowRadios(bool first, bool second, bool third);
    void Check(int index);  // 0..2, the others unchecked; -1 unchecks all
    bool CheckIdCode(std::array<uint8_t, kIdCodeSize>& code);
    // What is remembered of the chosen family, or nullptr.
    const FamilyChoices* Remembered() const;
    // The memory for a forward entry of `page`, unless the user chose on it in this run.
    const FamilyChoices* RememberedFor(uint8_t page) const;
    void ShowSummary();

    SessionSettings& settings_;
    MessageSink& messages_;
    const WizardMemory* memory_;
    // Pages whose radios the user clicked in this run (since the last change of family).
    std::array<bool, wizard_page::kIdCode + 1> chosenHere_{};
    bool clockTyped_ = false;
    uint8_t page_ = wizard_page::kChipType;
};

// Choices of the wizard given as plain values, for the command line. Absent values keep
// what the wizard preselects when its page is passed with Next>.
struct WizardChoices {
    uint8_t group = group::kRL78;
    std::optional<uint8_t> powerOutput;    // 50, 33 or 0
    std::optional<uint8_t> interfaceMode;  // 0 SCI, 1 FINE
    std::optional<uint32_t> bitRate;       // 115200, 250000, 500000
    std::optional<std::string> clock;      // the clock edit's text (RX)
    std::optional<std::string> idCode;     // the ID edit's text (RX, RA)
    bool characterInput = false;
    bool forgetIdCode = false;
};

enum class WizardOutcome {
    Accepted,  // the wizard ended with OK; `settings` holds the choices
    Refused,   // OK's checks refused the input; the message went to the sink
    Invalid,   // a value the wizard does not offer for this group; see `error`
};

struct WizardResult {
    WizardOutcome outcome = WizardOutcome::Invalid;
    std::string error;  // for Invalid: what is wrong
    // The message the dialog would have shown: the refusal, or the question about a short
    // ID code, which counts as answered Yes.
    std::optional<Message> message;
};

// Stores the choices in `settings` as the wizard would after its OK: each absent value as
// the wizard's page preselects it when passed with Next>, the clock and the ID code checked
// by the rules of the wizard's OK. Settings are changed only when the outcome is Accepted.
WizardResult ApplyWizardChoices(SessionSettings& settings, const WizardChoices& choices);

}  // namespace pellox
