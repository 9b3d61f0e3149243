// The target setup wizard as plain state: one page index and the controls of the wizard
// dialog (visible, checked, text), changed by the dialog's handlers; the pages as a state
// machine. The Qt dialog renders it. What the pages offer and preselect, and the checks of
// OK, are the rules of wizard_rules.h, which the command line's ApplyWizardChoices
// (wizard_choices.h) follows too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/messages.h"
#include "session/session_settings.h"
#include "session/wizard_memory.h"
#include "session/wizard_rules.h"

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

}  // namespace pellox
