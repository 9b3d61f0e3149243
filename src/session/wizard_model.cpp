/*
 * Models a paged setup dialog as plain data: control texts, checks and visibility, with each
 * choice written to the session settings as it is made. Next and Back move the page number and
 * call Enter, which fills the new page, picks its preselection and shows or hides the buttons;
 * Choose stores a radio click. Preselections come from the settings, from a per-family memory of
 * earlier choices or from defaults. OK then validates clock and ID code through ReadClock and
 * ReadIdCode. ApplyWizardChoices takes a whole set of choices in one call, with the same readers
 * and messages but without pages or memory.
 */
#include "session/wizard_model.h"

#include <algorithm>

#include "core/hex_string.h"
#include "core/messages.h"

namespace pellox {

namespace {

constexpr const char* kChipTypePrompt = "Please select chip type";
constexpr const char* kSupplyPrompt = "Please select output power";
constexpr const char* kModePrompt = "Please select SCI or FINE";
constexpr const char* kBitRatePrompt = "Please select BaudRate";
constexpr const char* kIdPrompt = "Please input ID code";

constexpr const char* kNoClock = "Please input external clock!";
constexpr const char* kClockRange = "Please input external clock 1 ~ 20MHz!";
constexpr const char* kNoId = "You haven't input ID yet!";
constexpr const char* kShortCharacterId = "Input ID < 16 bytes.\nUse 0xFF to fill higher bytes?";
constexpr const char* kShortHexId = "Input ID < 16 bytes.\nUse OxFF to fill higher bytes?";
constexpr const char* kNotHex = "Please input with HEX format!";
constexpr const char* kOddDigits = "Please input with completed byte!";

// Indexed by radio, in the order of ShowBitRateTexts. Element 0 is also the fixed rate of groups
// that end on the supply page, and element 1 the forward default.
constexpr uint32_t kBitRates[3] = {115200, 250000, 500000};

// The chip-type page has three radios, one a family, at the family's code.
constexpr bool FamiliesFitThePage() {
    // EnterChipTypePage uses the family code as an index into the three radios, so a code of 3 or
    // more would reach past them.
    for (const FamilyInfo& f : kTargetFamilies) {
        if (f.code >= 3) return false;
    }
    return std::size(kTargetFamilies) <= 3;
}
// Stops the build when the family table outgrows the page, before any radio index can go out of
// range.
static_assert(FamiliesFitThePage());
// Indexed by radio, in the order of the texts in ShowSupplyTexts; the two must change together or
// a click stores another supply than it names.
constexpr uint8_t kSupplies[3] = {kPowerOutput5V, kPowerOutput3V, kPowerOutputOff};

// The groups whose mode page offers only "SCI Mode".
bool SciOnly(uint8_t groupCode) {
    // An unknown group counts as not SCI-only, so the mode page then offers both modes.
    const GroupInfo* g = FindGroup(groupCode);
    return g && g->sciOnly;
}

// The groups whose wizard ends on the supply page, with FINE Mode and 115200 bps.
bool SupplyPageLast(uint8_t groupCode) {
    const GroupInfo* g = FindGroup(groupCode);
    return g && g->supplyPageLast;
}

// The clock text read like a C decimal conversion: leading blanks, an optional sign, then
// digits up to the first other character; no digits gives 0. Large magnitudes stay large
// (they are out of range either way).
long ReadDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    // The sign is consumed here, so "-5" becomes -5 and fails the range check instead of reading
    // as 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap is applied at every digit: the value before a step is at most 1000000, so the
        // product stays near 10 million and cannot overflow a 32-bit long.
        value = std::min<long>(value * 10 + (text[i] - '0'), 1000000);
    }
    return negative ? -value : value;
}

// True when `code` is a group of `family`.
bool GroupOfFamily(uint8_t code, uint8_t family) {
    const GroupInfo* g = FindGroup(code);
    return g && g->family == family;
}

// Takes the value as uint32_t so that one helper serves both the 8-bit supply codes and the bit
// rates.
bool IsOneOf(uint32_t value, const auto& values) {
    return std::find(std::begin(values), std::end(values), value) != std::end(values);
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

// Null means a family code past the table or a family with nothing remembered. The pointer leads
// into the memory itself, so a later Remember for that family changes what it shows.
const FamilyChoices* WizardMemory::Of(uint8_t family) const {
    if (family >= families.size() || !families[family]) return nullptr;
    return &*families[family];
}

// Keeps the choices of one family without touching those of the others. The ID code is not among
// the values kept.
void WizardMemory::Remember(const SessionSettings& settings, const std::string& clockText) {
    const FamilyInfo* f = FindFamily(settings.TargetFamily);
    // An unknown family leaves the memory as it was, including which family was last.
    if (!f || f->code >= families.size()) return;
    family = f->code;
    families[f->code] =
        FamilyChoices{settings.TargetGroup, settings.PowerOutput, settings.InterfaceMode,
                      settings.BitRate, f->externalClock ? clockText : std::string()};
}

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
    // The group page sets FINE on the way forward, so a group that offers only SCI has to be set
    // back here.
    if (SciOnly(settings_.TargetGroup)) {
        settings_.InterfaceMode = kInterfaceSci;
        Check(0);
        ShowRadios(true, false, false);
    } else {
        // The remembered mode counts only on the way forward and only for the same group, since
        // another group may not offer it. On the way back the mode in the settings stands.
        if (const FamilyChoices* c = RememberedFor(wizard_page::kMode);
            !backward && c && c->group == settings_.TargetGroup &&
            c->interfaceMode <= kInterfaceFine) {
            settings_.InterfaceMode = c->interfaceMode;
        }
        if (settings_.InterfaceMode == kInterfaceSci) {
            Check(0);
        } else {
            // A stored value that is neither mode is normalised to FINE, so the settings agree
            // with the checked radio.
            settings_.InterfaceMode = kInterfaceFine;
            Check(1);
        }
        ShowRadios(true, true, false);
    }
    prompt.text = kModePrompt;
    back.visible = true;
}

void WizardModel::Choose(int index) {
    // Hidden radios are refused, so the index reaching the switch belongs to a choice the page
    // offers; on the mode page, for example, it cannot be 2.
    if (index < 0 || index > 2 || !radios[index].visible) return;
    Check(index);
    // From here on RememberedFor returns null for this page, so entering it again does not bring
    // the remembered value back.
    if (page_ < chosenHere_.size()) chosenHere_[page_] = true;
    switch (page_) {
        case wizard_page::kChipType: {
            // Compared before TargetFamily is overwritten; afterwards the two would be equal.
            const bool otherFamily = settings_.TargetFamily != index;
            settings_.TargetFamily = static_cast<uint8_t>(index);
            // The first group is the fallback when the memory has no usable one. A click on the
            // family already set also resets the group this way.
            settings_.TargetGroup = GroupAt(settings_.TargetFamily, 0)->code;
            // The family's remembered group; and for another family, its remembered choices
            // on the pages to come rather than those made for the family before.
            if (const FamilyChoices* c = Remembered();
                c && GroupOfFamily(c->group, settings_.TargetFamily)) {
                settings_.TargetGroup = c->group;
            }
            // A click on the same family keeps the marks of the later pages, so choices made there
            // still win over the memory.
            if (otherFamily) chosenHere_.fill(false);
            break;
        }
        case wizard_page::kGroup:
            // Looks the group up in the offered family, the one whose labels ShowGroupTexts put on
            // the radios, so index and label agree.
            if (const GroupInfo* g = GroupAt(OfferedFamily(), static_cast<uint8_t>(index))) {
                settings_.TargetGroup = g->code;
            }
            break;
        case wizard_page::kSupply:
            settings_.PowerOutput = kSupplies[index];
            break;
        case wizard_page::kMode:
            // The radio index is the mode code itself: 0 is SCI and 1 is FINE.
            settings_.InterfaceMode = static_cast<uint8_t>(index);
            break;
        case wizard_page::kBitRate:
            settings_.BitRate = kBitRates[index];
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
        // A supply code other than 5 V or 3 V checks the third radio, the one for no output.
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
    // Unlike the mode and the bit rate, a remembered supply is taken even when the group differs
    // from the remembered one.
    if (const FamilyChoices* c = RememberedFor(wizard_page::kSupply);
        c && IsOneOf(c->powerOutput, kSupplies)) {
        settings_.PowerOutput = c->powerOutput;
        // The position in kSupplies is the radio index: a remembered 33 is element 1 and checks
        // "Output 3V".
        Check(
            static_cast<int>(std::find(std::begin(kSupplies), std::end(kSupplies), c->powerOutput) -
                             std::begin(kSupplies)));
    } else if (const FamilyInfo* f = FindFamily(settings_.TargetFamily); f && f->threeVolts) {
        settings_.PowerOutput = kPowerOutput3V;
        Check(1);
    } else {
        settings_.PowerOutput = kPowerOutput5V;
        Check(0);
    }
    ShowRadios(true, true, true);
    next.visible = true;
    back.visible = true;
    // These groups skip the mode and bit rate pages, so both values are fixed here; otherwise the
    // ones from an earlier choice would stay. It has to follow the lines above, which show Next>.
    if (SupplyPageLast(settings_.TargetGroup)) {
        next.visible = false;
        ok.visible = true;
        settings_.InterfaceMode = kInterfaceFine;
        settings_.BitRate = kBitRates[0];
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
        if (settings_.BitRate == kBitRates[1]) {
            Check(1);
        } else if (settings_.BitRate == kBitRates[2]) {
            Check(2);
        } else {
            // On the way back an unlisted rate becomes 115200, while the way forward falls back to
            // 250000.
            settings_.BitRate = kBitRates[0];
            Check(0);
        }
        ShowRadios(true, true, true);
        back.visible = true;
        return;
    }
    next.visible = true;
    ok.visible = false;
    ShowBitRateTexts();
    // A rate remembered for another group of the family is not taken over; the rate in the
    // settings then decides.
    if (const FamilyChoices* c = RememberedFor(wizard_page::kBitRate);
        c && c->group == settings_.TargetGroup && IsOneOf(c->bitRate, kBitRates)) {
        settings_.BitRate = c->bitRate;
    }
    if (settings_.BitRate == kBitRates[0]) {
        Check(0);
    } else if (settings_.BitRate == kBitRates[2]) {
        Check(2);
    } else {
        // Takes 250000 itself and any unlisted rate, such as the 0 of fresh settings, so the
        // stored rate matches the checked radio.
        settings_.BitRate = kBitRates[1];
        Check(1);
    }
    ShowRadios(true, true, true);
    back.visible = true;
    // For a family without an ID code the wizard ends here, so OK takes the place of Next>.
    // EnterModePage swaps them again on the way back.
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

// Fills the 16 bytes from the text and reports its form. Apart from an empty text, even a refused
// one changes the array, so callers pass a copy they can drop.
IdCodeCheck ReadIdCode(const std::string& text, bool characters,
                       std::array<uint8_t, kIdCodeSize>& code) {
    if (text.empty()) return IdCodeCheck::Empty;
    // Filling first is what pads a short code: bytes the text does not reach stay 0xFF.
    code.fill(0xFF);
    const std::size_t n = text.size();
    if (characters) {
        // Characters are left-aligned, unlike hex digits: "ABC" gives 0x41, 0x42, 0x43 and then
        // thirteen 0xFF.
        std::copy_n(text.begin(), std::min(n, kIdCodeSize), code.begin());
        return n != kIdCodeSize ? IdCodeCheck::Short : IdCodeCheck::Ok;
    }
    if (text != std::string(kIdHexLimit, 'F')) {
        // Digits are checked before the length, so "1G2" is reported as not hex rather than as an
        // odd number of digits.
        for (char c : text) {
            if (ParseHexString(std::string_view(&c, 1)) < 0) return IdCodeCheck::NotHex;
        }
    }
    if (n % 2 != 0) return IdCodeCheck::OddDigits;
    // Right-aligned: the last two digits become byte 15.
    for (std::size_t k = 0; k < n / 2 && k < kIdCodeSize; ++k) {
        // Pairs are read from the end. For "1234", k = 0 takes '3' and '4' into byte 15 as 0x34,
        // and k = 1 puts 0x12 into byte 14; bytes 0 to 13 stay 0xFF.
        const int high = HexDigitValue(text[n - 2 - 2 * k]);
        const int low = HexDigitValue(text[n - 1 - 2 * k]);
        code[kIdCodeSize - 1 - k] = static_cast<uint8_t>(high * 16 + low);
    }
    return n != kIdHexLimit ? IdCodeCheck::Short : IdCodeCheck::Ok;
}

// Short is the one result phrased as a question, since the user may accept the padded code. The
// others that carry a message are refusals.
std::optional<Message> IdCodeMessage(IdCodeCheck check, bool characters) {
    switch (check) {
        case IdCodeCheck::Ok:
            return std::nullopt;
        case IdCodeCheck::Empty:
            return Warning(kNoId, Icon::Error);
        case IdCodeCheck::NotHex:
            return Error(kNotHex);
        case IdCodeCheck::OddDigits:
            return Error(kOddDigits);
        case IdCodeCheck::Short:
            return Question(characters ? kShortCharacterId : kShortHexId);
    }
    return std::nullopt;
}

// The output is written only on Ok, so a refused text leaves the caller's clock as it was.
ClockCheck ReadClock(const std::string& text, uint16_t& clock) {
    if (text.empty()) return ClockCheck::Empty;
    // Text without digits reads as 0 and so ends as out of range, not as empty.
    const long value = ReadDecimal(text);
    if (value < kClockMinMhz || value > kClockMaxMhz) return ClockCheck::OutOfRange;
    clock = static_cast<uint16_t>(value);
    return ClockCheck::Ok;
}

std::optional<Message> ClockMessage(ClockCheck check) {
    switch (check) {
        case ClockCheck::Ok:
            return std::nullopt;
        case ClockCheck::Empty:
            return Info(kNoClock);
        case ClockCheck::OutOfRange:
            return Error(kClockRange);
    }
    return std::nullopt;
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

// All or nothing: the choices are built in a copy, and the caller's settings change only at the
// very end. Invalid carries a text about a choice the target cannot take; Refused carries the
// message the dialog would have shown for its input.
WizardResult ApplyWizardChoices(SessionSettings& settings, const WizardChoices& c) {
    auto invalid = [](std::string error) {
        return WizardResult{WizardOutcome::Invalid, std::move(error), std::nullopt};
    };
    const uint8_t family = FamilyOfGroup(c.group);
    const FamilyInfo* traits = FindFamily(family);
    if (!traits) return invalid("unknown target group");
    const std::string label = GroupLabel(c.group);

    // An absent choice passes here and gets its default below; only a given value is compared with
    // the table.
    if (c.powerOutput && std::find(std::begin(kSupplies), std::end(kSupplies), *c.powerOutput) ==
                             std::end(kSupplies)) {
        return invalid("the supply is 50 (5 V), 33 (3 V) or 0");
    }
    if (c.interfaceMode) {
        if (*c.interfaceMode > kInterfaceFine) return invalid("the mode is SCI or FINE");
        if (SupplyPageLast(c.group) && *c.interfaceMode != kInterfaceFine) {
            return invalid(label + " always uses FINE Mode");
        }
        if (SciOnly(c.group) && *c.interfaceMode != kInterfaceSci) {
            return invalid(label + " offers only SCI Mode");
        }
    }
    if (c.bitRate) {
        if (std::find(std::begin(kBitRates), std::end(kBitRates), *c.bitRate) ==
            std::end(kBitRates)) {
            return invalid("the bit rate is 115200, 250000 or 500000");
        }
        if (SupplyPageLast(c.group) && *c.bitRate != kBitRates[0]) {
            return invalid(label + " always uses 115200 bps");
        }
    }
    // Tested before the clock alone, so a family without an ID code gets the one text that names
    // both.
    if (!traits->idCode && (c.clock || c.idCode || c.characterInput || c.forgetIdCode)) {
        return invalid(std::string(traits->label) +
                       " targets take no ID code and no external clock");
    }
    if (!traits->externalClock && c.clock) {
        return invalid(std::string(traits->label) + " targets take no external clock");
    }
    if (c.clock && c.clock->size() > kClockLimit) {
        return invalid("the external clock has at most 2 characters");
    }
    // The limit depends on how the text will be read, just as the character box changes the limit
    // of the edit.
    const std::size_t idLimit = c.characterInput ? kIdCharacterLimit : kIdHexLimit;
    if (c.idCode && c.idCode->size() > idLimit) {
        return invalid("the ID code has at most " + std::to_string(idLimit) + " characters");
    }

    // The values the wizard's pages preselect when they are passed with Next>.
    SessionSettings chosen = settings;
    // Starts from the caller's settings, so whatever is not chosen here, such as the flash map,
    // carries over unchanged.
    chosen.TargetFamily = family;
    chosen.TargetGroup = c.group;
    chosen.PowerOutput = c.powerOutput        ? *c.powerOutput
                         : traits->threeVolts ? kPowerOutput3V
                                              : kPowerOutput5V;
    if (SupplyPageLast(c.group)) {
        // A given mode or rate can be ignored here, since the checks above let only these same
        // values through.
        chosen.InterfaceMode = kInterfaceFine;
        chosen.BitRate = kBitRates[0];
    } else {
        chosen.InterfaceMode = c.interfaceMode    ? *c.interfaceMode
                               : SciOnly(c.group) ? kInterfaceSci
                                                  : kInterfaceFine;
        // Without a given rate, a stored 115200 or 500000 stays and anything else becomes 250000,
        // as on the bit rate page. A stored 0 thus gives 250000.
        const bool keep = chosen.BitRate == kBitRates[0] || chosen.BitRate == kBitRates[2];
        chosen.BitRate = c.bitRate ? *c.bitRate : keep ? chosen.BitRate : kBitRates[1];
    }
    WizardResult result{WizardOutcome::Accepted, {}, std::nullopt};
    if (traits->idCode) {
        // An absent choice clears the flag instead of keeping the one from the earlier settings.
        chosen.ForgetIDCode = c.forgetIdCode ? 1 : 0;
        if (traits->externalClock) {
            // An absent clock is read from the default text, so it passes through the same range
            // check as a given one.
            if (auto message = ClockMessage(
                    ReadClock(c.clock.value_or(kDefaultClockText), chosen.ExternalClock))) {
                return {WizardOutcome::Refused, {}, message};
            }
        }
        // The character box clears the ID edit; without it the edit offers 32 F.
        const std::string text = c.idCode           ? *c.idCode
                                 : c.characterInput ? std::string()
                                                    : std::string(kIdHexLimit, 'F');
        // Character input without a text arrives here empty and is refused, as in the dialog after
        // a click on the box.
        const IdCodeCheck check = ReadIdCode(text, c.characterInput, chosen.IDCode);
        // Set for a short code too, so an accepted result can still carry the question for the
        // caller to show.
        result.message = IdCodeMessage(check, c.characterInput);
        // A short code is taken filled with 0xFF, as the dialog's question answered Yes.
        if (check != IdCodeCheck::Ok && check != IdCodeCheck::Short) {
            result.outcome = WizardOutcome::Refused;
            return result;
        }
    }
    // The only write to the caller's settings; every earlier return leaves them untouched.
    settings = chosen;
    return result;
}

}  // namespace pellox
