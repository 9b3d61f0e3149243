#include "session/wizard_model.h"

#include <algorithm>

#include "core/messages.h"

namespace pellox {

namespace {

constexpr const char* kChipTypePrompt = "Please select chip type";
constexpr const char* kSupplyPrompt = "Please select output power";
constexpr const char* kModePrompt = "Please select SCI or FINE";
constexpr const char* kBitRatePrompt = "Please select BaudRate";
constexpr const char* kIdPrompt = "Please input ID code";

// The chip-type page has three radios, one a family, at the family's code.
constexpr bool FamiliesFitThePage() {
    for (const FamilyInfo& f : kTargetFamilies) {
        if (f.code >= 3) return false;
    }
    return std::size(kTargetFamilies) <= 3;
}
static_assert(FamiliesFitThePage());

// True when `code` is a group of `family`.
bool GroupOfFamily(uint8_t code, uint8_t family) {
    const GroupInfo* g = FindGroup(code);
    return g && g->family == family;
}

// A remembered clock text is taken only as the edit could hold it: at most two digits.
bool ClockTextFits(const std::string& text) {
    // Only the form is tested: "99" passes here and is refused by ReadClock at OK. An empty text
    // fails, which leaves the edit's current text in place.
    return !text.empty() && text.size() <= kClockLimit &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string SupplyText(uint8_t powerOutput) {
    switch (powerOutput) {
        case kPowerOutput5V:
            return "supply 5 V";
        case kPowerOutput3V:
            return "supply 3 V";
        default:
            return "no supply from the Pellox";
    }
}

}  // namespace

// Sets every control to its opening state, then applies the memory, then enters the first page.
// The memory has to come before the page, because the page checks the radio of the family it finds
// in the settings.
WizardModel::WizardModel(SessionSettings& settings, MessageSink& messages,
                         const WizardMemory* memory)
    : settings_(settings), messages_(messages), memory_(memory) {
    // The edit opens with a full-length text of F digits, so OK without typing yields an ID code
    // of sixteen 0xFF bytes.
    idEdit = {false, std::string(kIdHexLimit, 'F'), kIdHexLimit};
    clockEdit = {false, kDefaultClockText, kClockLimit};
    characterBox = {false, false, "Character input"};
    mhz = {false, false, "MHz"};
    clockLabel = {false, false, "Please input external clock"};
    ok = {false, false, "OK"};
    back = {false, false, "<Back"};
    next = {true, false, "Next>"};
    prompt = {true, false, kIdPrompt};
    forgetId = {false, false, kForgetIdText};
    summary = {false, false, {}};
    // The family of the last run that ended with OK, with the group it had.
    if (memory_ && memory_->family && FindFamily(*memory_->family)) {
        settings_.TargetFamily = *memory_->family;
        // Needs TargetFamily set first, since Remembered looks up the family in the settings. A
        // remembered group that belongs to another family is ignored.
        if (const FamilyChoices* c = Remembered(); c && GroupOfFamily(c->group, *memory_->family))
            settings_.TargetGroup = c->group;
    }
    EnterChipTypePage(false);
    ShowSummary();
}

// The group is asked before the family, so a group that ends on the supply page does so whatever
// its family would ask for. The answer follows the current settings and can change with a choice.
uint8_t WizardModel::LastPage() const {
    if (SupplyPageLast(settings_.TargetGroup)) return wizard_page::kSupply;
    const FamilyInfo* f = FindFamily(settings_.TargetFamily);
    return f && f->idCode ? wizard_page::kIdCode : wizard_page::kBitRate;
}

// Keeps the radios exclusive: setting one clears the other two.
void WizardModel::Check(int index) {
    for (int i = 0; i < 3; ++i) radios[i].checked = i == index;
}

void WizardModel::ShowRadios(bool first, bool second, bool third) {
    radios[0].visible = first;
    radios[1].visible = second;
    radios[2].visible = third;
}

// The result is a family the table knows, which lets EnterGroupPage use FindFamily on it without a
// null test.
uint8_t WizardModel::OfferedFamily() const {
    // A code outside the table offers the first family's groups.
    const uint8_t f = settings_.TargetFamily;
    return FindFamily(f) ? f : kTargetFamilies[0].code;
}

void WizardModel::EnterChipTypePage(bool backward) {
    // The radio of a family is its code.
    for (const FamilyInfo& f : kTargetFamilies) radios[f.code].text = f.label;
    if (FindFamily(settings_.TargetFamily)) {
        Check(settings_.TargetFamily);
    } else {
        // Opening falls back to the first choice, the way back to the third.
        Check(backward ? 2 : 0);
    }
    prompt.text = kChipTypePrompt;
    ShowRadios(true, true, true);
    // Only the way back has to hide what later pages showed; on opening, the constructor has
    // already set these controls.
    if (backward) {
        back.visible = false;
        next.visible = true;
        idEdit.visible = false;
        characterBox.visible = false;
        ok.visible = false;
    }
}

// Sets texts only. Which radios are visible is decided in EnterGroupPage.
void WizardModel::ShowGroupTexts() {
    const uint8_t f = OfferedFamily();
    for (uint8_t i = 0; i < 3; ++i) {
        const GroupInfo* g = GroupAt(f, i);
        radios[i].text = g ? g->label : "Do not output";  // a radio without a group stays hidden
    }
    prompt.text = kGroupPrompt;
}

void WizardModel::ShowSupplyTexts() {
    radios[0].text = "Output 5V";
    radios[1].text = "Output 3V";
    radios[2].text = "Do not output";
    prompt.text = kSupplyPrompt;
}

void WizardModel::ShowBitRateTexts() {
    radios[0].text = "115200 bps";
    radios[1].text = "250000 bps";
    radios[2].text = "500000 bps";
    prompt.text = kBitRatePrompt;
}

void WizardModel::EnterModePage(bool backward) {
    radios[0].text = "SCI Mode";
    radios[1].text = "FINE Mode";
    radios[2].text = "Do not output";  // stays hidden
    next.visible = true;
    ok.visible = false;
    if (const FamilyChoices* c = RememberedFor(wizard_page::kMode);
        !backward && c && c->group == settings_.TargetGroup && c->interfaceMode <= kInterfaceFine) {
        settings_.InterfaceMode = c->interfaceMode;
    }
    settings_.InterfaceMode = ModeForGroup(settings_.TargetGroup, settings_.InterfaceMode);
    Check(settings_.InterfaceMode == kInterfaceSci ? 0 : 1);
    // A group that offers only SCI shows that one choice.
    ShowRadios(true, !SciOnly(settings_.TargetGroup), false);
    prompt.text = kModePrompt;
    back.visible = true;
}

void WizardModel::Choose(int index) {
    if (index < 0 || index > 2 || !radios[index].visible) return;
    Check(index);
    if (page_ < chosenHere_.size()) chosenHere_[page_] = true;
    switch (page_) {
        case wizard_page::kChipType: {
            const bool otherFamily = settings_.TargetFamily != index;
            settings_.TargetFamily = static_cast<uint8_t>(index);
            settings_.TargetGroup = GroupAt(settings_.TargetFamily, 0)->code;
            // The family's remembered group; and for another family, its remembered choices
            // on the pages to come rather than those made for the family before.
            if (const FamilyChoices* c = Remembered();
                c && GroupOfFamily(c->group, settings_.TargetFamily)) {
                settings_.TargetGroup = c->group;
            }
            if (otherFamily) chosenHere_.fill(false);
            break;
        }
        case wizard_page::kGroup:
            if (const GroupInfo* g = GroupAt(OfferedFamily(), static_cast<uint8_t>(index))) {
                settings_.TargetGroup = g->code;
            }
            break;
        case wizard_page::kSupply:
            settings_.PowerOutput = kSupplyChoices[index];
            break;
        case wizard_page::kMode:
            settings_.InterfaceMode = static_cast<uint8_t>(index);
            break;
        case wizard_page::kBitRate:
            settings_.BitRate = kBitRateChoices[index];
            break;
        default:
            break;
    }
    ShowSummary();
}

void WizardModel::Next() {
    // The last page hides Next>, which is what ends the wizard early for groups and families with
    // fewer pages; the page test is the upper bound for the rest.
    if (!next.visible || page_ >= wizard_page::kIdCode) return;
    ++page_;
    Enter(false);
    ShowSummary();
}

void WizardModel::Back() {
    // OK is shown only by the page that ends the wizard, and the page before it never does. On the
    // first page the number stays at 0 and that page is entered again.
    ok.visible = false;
    if (page_ > 0) --page_;
    Enter(true);
    ShowSummary();
}

// Moves among the visible radios only and returns the index of the one chosen, so a hidden radio
// is skipped rather than checked.
int WizardModel::MoveChoice(int step) {
    int visible[3];
    int count = 0;
    int at = -1;
    for (int i = 0; i < 3; ++i) {
        if (!radios[i].visible) continue;
        if (radios[i].checked) at = count;
        visible[count++] = i;
    }
    // The ID code page hides all three radios, so there is nothing to move to.
    if (count == 0) return -1;
    // From no choice, the first step down takes the first radio and the first step up the
    // last one.
    const int next = at < 0 ? (step > 0 ? 0 : count - 1) : ((at + step) % count + count) % count;
    Choose(visible[next]);
    return visible[next];
}

// Follows the family now in the settings, so the answer changes as soon as Choose stores another
// family.
const FamilyChoices* WizardModel::Remembered() const {
    return memory_ ? memory_->Of(settings_.TargetFamily) : nullptr;
}

const FamilyChoices* WizardModel::RememberedFor(uint8_t page) const {
    // A choice the user made on the page in this run wins over the memory.
    if (page < chosenHere_.size() && chosenHere_[page]) return nullptr;
    return Remembered();
}

// Has to run after every choice and page change, because both can change the last page or the
// values shown. Before the last page the text is left as it was.
void WizardModel::ShowSummary() {
    summary.visible = page_ == LastPage();
    if (!summary.visible) return;
    const FamilyInfo* f = FindFamily(settings_.TargetFamily);
    const std::string mode = settings_.InterfaceMode == kInterfaceSci ? "SCI Mode" : "FINE Mode";
    summary.text = std::string("Chosen: ") + (f ? f->label : "?") + " family, group " +
                   GroupLabel(settings_.TargetGroup) + ",\n" + SupplyText(settings_.PowerOutput) +
                   ", " + mode + ", " + std::to_string(settings_.BitRate) + " bps.";
}

void WizardModel::Enter(bool backward) {
    switch (page_) {
        case wizard_page::kChipType:
            EnterChipTypePage(backward);
            break;
        case wizard_page::kGroup:
            EnterGroupPage(backward);
            break;
        case wizard_page::kSupply:
            EnterSupplyPage(backward);
            break;
        case wizard_page::kMode:
            EnterModePage(backward);
            break;
        case wizard_page::kBitRate:
            EnterBitRatePage(backward);
            break;
        case wizard_page::kIdCode:
            EnterIdCodePage();  // the last page: only Next> leads there
            break;
        default:
            break;
    }
}

// Forward keeps a stored group that fits the family; backward depends on the family, which either
// returns to its first group or keeps the stored one.
void WizardModel::EnterGroupPage(bool backward) {
    ShowGroupTexts();
    const uint8_t f = OfferedFamily();
    const GroupInfo* stored = FindGroup(settings_.TargetGroup);
    const bool storedInFamily = stored && stored->family == f;
    if (!backward) {
        // The stored group of the family stays checked; anything else becomes the family's
        // first group.
        if (storedInFamily && stored->position > 0) {
            Check(stored->position);
        } else {
            settings_.TargetGroup = GroupAt(f, 0)->code;
            Check(0);
        }
        // The chip type page left all three radios visible, so only a missing third group needs
        // hiding.
        if (!GroupAt(f, 2)) radios[2].visible = false;
        back.visible = true;
        // Sets the starting mode for the pages to come; the mode page may replace it with a
        // remembered mode or with SCI.
        settings_.InterfaceMode = kInterfaceFine;
        return;
    }
    // The family comes from OfferedFamily, so the lookup finds an entry.
    if (FindFamily(f)->backToFirstGroup) {
        // Going back returns the family (RL78) to its first group.
        settings_.TargetGroup = GroupAt(f, 0)->code;
        settings_.InterfaceMode = kInterfaceFine;
        Check(0);
        // The supply page showed all three radios, so the third is hidden again for a family with
        // two groups.
        if (!GroupAt(f, 2)) radios[2].visible = false;
    } else {
        // A stored group of another family checks the last radio.
        Check(storedInFamily ? stored->position : 2);
    }
    back.visible = true;
    // Back from the last page of a group that ends on the supply page, where Next> was
    // hidden: the group page needs its way forward.
    next.visible = true;
}

void WizardModel::EnterSupplyPage(bool backward) {
    ShowSupplyTexts();
    if (backward) {
        Check(settings_.PowerOutput == kPowerOutput5V   ? 0
              : settings_.PowerOutput == kPowerOutput3V ? 1
                                                        : 2);
        ShowRadios(true, true, true);
        idEdit.visible = false;
        characterBox.visible = false;
        mhz.visible = false;
        clockEdit.visible = false;
        clockLabel.visible = false;
        ok.visible = false;
        next.visible = true;
        return;
    }
    settings_.PowerOutput = PreselectedSupply(settings_.TargetFamily);
    if (const FamilyChoices* c = RememberedFor(wizard_page::kSupply);
        c && ChoiceIndex(kSupplyChoices, c->powerOutput) >= 0) {
        settings_.PowerOutput = c->powerOutput;
    }
    Check(ChoiceIndex(kSupplyChoices, settings_.PowerOutput));
    ShowRadios(true, true, true);
    next.visible = true;
    back.visible = true;
    if (SupplyPageLast(settings_.TargetGroup)) {
        next.visible = false;
        ok.visible = true;
        settings_.InterfaceMode = ModeForGroup(settings_.TargetGroup, settings_.InterfaceMode);
        settings_.BitRate = BitRateForGroup(settings_.TargetGroup, settings_.BitRate);
    }
}

void WizardModel::EnterBitRatePage(bool backward) {
    if (backward) {
        forgetId.visible = false;
        mhz.visible = false;
        clockEdit.visible = false;
        clockLabel.visible = false;
        idEdit.visible = false;
        characterBox.visible = false;
        next.visible = true;
        ShowBitRateTexts();
        if (settings_.BitRate == kBitRateChoices[1]) {
            Check(1);
        } else if (settings_.BitRate == kBitRateChoices[2]) {
            Check(2);
        } else {
            settings_.BitRate = kBitRateChoices[0];
            Check(0);
        }
        ShowRadios(true, true, true);
        back.visible = true;
        return;
    }
    next.visible = true;
    ok.visible = false;
    ShowBitRateTexts();
    if (const FamilyChoices* c = RememberedFor(wizard_page::kBitRate);
        c && c->group == settings_.TargetGroup && ChoiceIndex(kBitRateChoices, c->bitRate) >= 0) {
        settings_.BitRate = c->bitRate;
    }
    settings_.BitRate = BitRateForGroup(settings_.TargetGroup, settings_.BitRate);
    Check(ChoiceIndex(kBitRateChoices, settings_.BitRate));
    ShowRadios(true, true, true);
    back.visible = true;
    if (LastPage() == wizard_page::kBitRate) {
        next.visible = false;
        ok.visible = true;
    }
}

void WizardModel::EnterIdCodePage() {
    ShowRadios(false, false, false);
    // ClickForgetId does nothing until this is set, so the flag cannot change before the page has
    // been shown once.
    forgetIdCreated = true;
    forgetId.visible = true;
    forgetId.checked = settings_.ForgetIDCode == 1;
    idEdit.visible = true;
    characterBox.visible = true;
    ok.visible = true;
    back.visible = true;
    prompt.text = kIdPrompt;
    next.visible = false;
    const FamilyInfo* f = FindFamily(settings_.TargetFamily);
    // Decides both whether the remembered clock is used and whether the clock controls appear. An
    // unknown family gets none.
    const bool clock = f && f->externalClock;
    // The remembered clock, until the user types one.
    if (const FamilyChoices* c = Remembered();
        clock && !clockTyped_ && c && ClockTextFits(c->clock))
        clockEdit.text = c->clock;
    mhz.visible = clock;
    clockEdit.visible = clock;
    clockLabel.visible = clock;
}

void WizardModel::ClickCharacterBox() {
    if (!characterBox.visible) return;
    characterBox.checked = !characterBox.checked;
    // The text is cleared because hex digits and characters are read differently, and because a
    // long hex text could exceed the smaller character limit.
    idEdit.text.clear();
    idEdit.limit = characterBox.checked ? kIdCharacterLimit : kIdHexLimit;
}

void WizardModel::ClickForgetId() {
    if (!forgetIdCreated || !forgetId.visible) return;
    // Written to the settings at once, not at OK, and kept to 0 or 1 because the check mark
    // compares with 1.
    settings_.ForgetIDCode = settings_.ForgetIDCode ? 0 : 1;
    forgetId.checked = settings_.ForgetIDCode == 1;
}

void WizardModel::SetIdText(std::string text) {
    // Cuts the text at the current limit as the edit would, so the limit must be set before a text
    // is passed in.
    if (text.size() > idEdit.limit) text.resize(idEdit.limit);
    idEdit.text = std::move(text);
}

void WizardModel::SetClockText(std::string text) {
    if (text.size() > clockEdit.limit) text.resize(clockEdit.limit);
    clockEdit.text = std::move(text);
    // Stops EnterIdCodePage from replacing the user's text with the remembered clock when the page
    // is entered again.
    clockTyped_ = true;
}

bool WizardModel::CheckIdCode(std::array<uint8_t, kIdCodeSize>& code) {
    const IdCodeCheck check = ReadIdCode(idEdit.text, characterBox.checked, code);
    // Every result but Ok is shown, yet only a short code can be accepted, and only with Yes; the
    // answer to any other message does not count.
    const std::optional<Message> message = IdCodeMessage(check, characterBox.checked);
    if (!message) return true;
    // A short code is filled with 0xFF when the user agrees.
    return messages_.Show(*message) == Answer::Yes && check == IdCodeCheck::Short;
}

// True means the choices stand and the dialog can close; false leaves it open after a message has
// been shown or when OK is not visible.
bool WizardModel::Ok() {
    if (!ok.visible) return false;
    const FamilyInfo* f = FindFamily(settings_.TargetFamily);
    // Nothing is left to check for such a family, because every page before has already stored its
    // choice.
    if (f && !f->idCode) return true;
    if (f && f->externalClock) {
        uint16_t clock = 0;
        // The clock is checked before the ID code, so an input with both wrong shows only the
        // clock message.
        if (auto message = ClockMessage(ReadClock(clockEdit.text, clock))) {
            messages_.Show(*message);
            return false;
        }
        settings_.ExternalClock = clock;
    }
    // The code is built in a copy and stored only once accepted, so that a refused or
    // declined input leaves the stored ID code as it was.
    std::array<uint8_t, kIdCodeSize> code{};
    if (!CheckIdCode(code)) return false;
    settings_.IDCode = code;
    return true;
}

}  // namespace pellox
