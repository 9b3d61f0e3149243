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

constexpr uint32_t kBitRates[3] = {115200, 250000, 500000};
constexpr uint8_t kSupplies[3] = {kPowerOutput5V, kPowerOutput3V, kPowerOutputOff};

// The groups whose mode page offers only "SCI Mode".
bool SciOnly(uint8_t groupCode) {
    return groupCode == group::kRX61x || (groupCode >> 4) == family::kRA + 1;
}

// The clock text read like a C decimal conversion: leading blanks, an optional sign, then
// digits up to the first other character; no digits gives 0. Large magnitudes stay large
// (they are out of range either way).
long ReadDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<long>(value * 10 + (text[i] - '0'), 1000000);
    }
    return negative ? -value : value;
}

}  // namespace

uint8_t FamilyOfGroup(uint8_t groupCode) {
    if (GroupLabel(groupCode).empty()) return 0xFF;
    return static_cast<uint8_t>((groupCode >> 4) - 1);
}

WizardModel::WizardModel(SessionSettings& settings, MessageSink& messages)
    : settings_(settings), messages_(messages) {
    idEdit = {false, std::string(kIdHexLimit, 'F'), kIdHexLimit};
    clockEdit = {false, "12", kClockLimit};
    characterBox = {false, false, "Character input"};
    mhz = {false, false, "MHZ"};
    clockLabel = {false, false, "Please input external clock"};
    ok = {false, false, "OK"};
    back = {false, false, "<Back"};
    next = {true, false, "Next>"};
    prompt = {true, false, kIdPrompt};
    forgetId = {false, false, kForgetIdText};
    ShowChipTypePage(false);
}

uint8_t WizardModel::LastPage() const {
    if (settings_.TargetGroup == group::kRL78G10) return wizard_page::kSupply;
    if (settings_.TargetFamily == family::kRX || settings_.TargetFamily == family::kRA) {
        return wizard_page::kIdCode;
    }
    return wizard_page::kBitRate;
}

void WizardModel::Check(int index) {
    for (int i = 0; i < 3; ++i) radios[i].checked = i == index;
}

void WizardModel::ShowRadios(bool first, bool second, bool third) {
    radios[0].visible = first;
    radios[1].visible = second;
    radios[2].visible = third;
}

void WizardModel::ShowChipTypePage(bool backward) {
    radios[0].text = "RL78";
    radios[1].text = "RX";
    radios[2].text = "RA";
    switch (settings_.TargetFamily) {
        case family::kRL78:
            Check(0);
            break;
        case family::kRX:
            Check(1);
            break;
        case family::kRA:
            Check(2);
            break;
        // Opening falls back to the first choice, the way back to the third.
        default:
            Check(backward ? 2 : 0);
            break;
    }
    prompt.text = kChipTypePrompt;
    ShowRadios(true, true, true);
    if (backward) {
        back.visible = false;
        next.visible = true;
        idEdit.visible = false;
        characterBox.visible = false;
        ok.visible = false;
    }
}

void WizardModel::ShowGroupTexts() {
    switch (settings_.TargetFamily) {
        case family::kRX:
            radios[0].text = GroupLabel(group::kRX1xx);
            radios[1].text = GroupLabel(group::kRX61x);
            radios[2].text = GroupLabel(group::kRX65x);
            break;
        case family::kRA:
            radios[0].text = GroupLabel(group::kRA2);
            radios[1].text = GroupLabel(group::kRA4);
            radios[2].text = GroupLabel(group::kRA6);
            break;
        default:
            radios[0].text = GroupLabel(group::kRL78);
            radios[1].text = GroupLabel(group::kRL78G10);
            radios[2].text = "Do not output";  // stays hidden
            break;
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

void WizardModel::ShowModePage() {
    radios[0].text = "SCI Mode";
    radios[1].text = "FINE Mode";
    radios[2].text = "Do not output";  // stays hidden
    next.visible = true;
    ok.visible = false;
    if (SciOnly(settings_.TargetGroup)) {
        settings_.InterfaceMode = kInterfaceSci;
        Check(0);
        ShowRadios(true, false, false);
    } else {
        if (settings_.InterfaceMode == kInterfaceSci) {
            Check(0);
        } else {
            settings_.InterfaceMode = kInterfaceFine;
            Check(1);
        }
        ShowRadios(true, true, false);
    }
    prompt.text = kModePrompt;
    back.visible = true;
}

void WizardModel::ClickRadio(int id) {
    const int index = id - wizard_id::kRadio1;
    if (index < 0 || index > 2 || !radios[index].visible) return;
    Check(index);
    switch (page_) {
        case wizard_page::kChipType:
            settings_.TargetFamily = static_cast<uint8_t>(index);
            settings_.TargetGroup = static_cast<uint8_t>((index + 1) * 16);
            break;
        case wizard_page::kGroup: {
            const uint8_t family =
                settings_.TargetFamily <= family::kRA ? settings_.TargetFamily : family::kRL78;
            settings_.TargetGroup = static_cast<uint8_t>((family + 1) * 16 + index);
            break;
        }
        case wizard_page::kSupply:
            settings_.PowerOutput = kSupplies[index];
            break;
        case wizard_page::kMode:
            settings_.InterfaceMode = static_cast<uint8_t>(index);
            break;
        case wizard_page::kBitRate:
            settings_.BitRate = kBitRates[index];
            break;
        default:
            break;
    }
}

void WizardModel::Next() {
    if (!next.visible || page_ >= wizard_page::kIdCode) return;
    ++page_;
    EnterForward();
}

void WizardModel::Back() {
    ok.visible = false;
    if (page_ > 0) --page_;
    EnterBackward();
}

void WizardModel::EnterForward() {
    const uint8_t g = settings_.TargetGroup;
    switch (page_) {
        case wizard_page::kGroup:
            ShowGroupTexts();
            {
                // The stored group of the family stays checked; anything else becomes the
                // family's first group.
                const bool rl78 =
                    settings_.TargetFamily != family::kRX && settings_.TargetFamily != family::kRA;
                const int first = rl78 ? group::kRL78 : (settings_.TargetFamily + 1) * 16;
                const int index = g - first;
                if (index == 1 || (index == 2 && !rl78)) {
                    Check(index);
                } else {
                    settings_.TargetGroup = static_cast<uint8_t>(first);
                    Check(0);
                }
                if (rl78) radios[2].visible = false;
            }
            back.visible = true;
            settings_.InterfaceMode = kInterfaceFine;
            break;
        case wizard_page::kSupply:
            ShowSupplyTexts();
            if (settings_.TargetFamily == family::kRX || settings_.TargetFamily == family::kRA) {
                settings_.PowerOutput = kPowerOutput3V;
                Check(1);
            } else {
                settings_.PowerOutput = kPowerOutput5V;
                Check(0);
            }
            ShowRadios(true, true, true);
            next.visible = true;
            back.visible = true;
            if (g == group::kRL78G10) {
                next.visible = false;
                ok.visible = true;
                settings_.InterfaceMode = kInterfaceFine;
                settings_.BitRate = kBitRates[0];
            }
            break;
        case wizard_page::kMode:
            ShowModePage();
            break;
        case wizard_page::kBitRate:
            next.visible = true;
            ok.visible = false;
            ShowBitRateTexts();
            if (settings_.BitRate == kBitRates[0]) {
                Check(0);
            } else if (settings_.BitRate == kBitRates[2]) {
                Check(2);
            } else {
                settings_.BitRate = kBitRates[1];
                Check(1);
            }
            ShowRadios(true, true, true);
            back.visible = true;
            if (g == group::kRL78) {
                next.visible = false;
                ok.visible = true;
            }
            break;
        case wizard_page::kIdCode: {
            ShowRadios(false, false, false);
            forgetIdCreated = true;
            forgetId.visible = true;
            forgetId.checked = settings_.ForgetIDCode == 1;
            idEdit.visible = true;
            characterBox.visible = true;
            ok.visible = true;
            back.visible = true;
            prompt.text = kIdPrompt;
            next.visible = false;
            const bool rx = settings_.TargetFamily == family::kRX;
            mhz.visible = rx;
            clockEdit.visible = rx;
            clockLabel.visible = rx;
            break;
        }
        default:
            break;
    }
}

void WizardModel::EnterBackward() {
    const uint8_t g = settings_.TargetGroup;
    switch (page_) {
        case wizard_page::kChipType:
            ShowChipTypePage(true);
            break;
        case wizard_page::kGroup:
            ShowGroupTexts();
            switch (settings_.TargetFamily) {
                case family::kRX:
                    Check(g == group::kRX1xx ? 0 : g == group::kRX61x ? 1 : 2);
                    break;
                case family::kRA:
                    Check(g == group::kRA2 ? 0 : g == group::kRA4 ? 1 : 2);
                    break;
                default:
                    // Going back always returns RL78 to its first group.
                    settings_.TargetGroup = group::kRL78;
                    settings_.InterfaceMode = kInterfaceFine;
                    Check(0);
                    radios[2].visible = false;
                    break;
            }
            back.visible = true;
            // Back from the last page of RL78G10/R7F80xx, where Next> was hidden: the group
            // page needs its way forward.
            next.visible = true;
            break;
        case wizard_page::kSupply:
            ShowSupplyTexts();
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
            break;
        case wizard_page::kMode:
            ShowModePage();
            break;
        case wizard_page::kBitRate:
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
                settings_.BitRate = kBitRates[0];
                Check(0);
            }
            ShowRadios(true, true, true);
            back.visible = true;
            break;
        default:
            break;
    }
}

void WizardModel::ClickCharacterBox() {
    if (!characterBox.visible) return;
    characterBox.checked = !characterBox.checked;
    idEdit.text.clear();
    idEdit.limit = characterBox.checked ? kIdCharacterLimit : kIdHexLimit;
}

void WizardModel::ClickForgetId() {
    if (!forgetIdCreated || !forgetId.visible) return;
    settings_.ForgetIDCode = settings_.ForgetIDCode ? 0 : 1;
    forgetId.checked = settings_.ForgetIDCode == 1;
}

void WizardModel::SetIdText(std::string text) {
    if (text.size() > idEdit.limit) text.resize(idEdit.limit);
    idEdit.text = std::move(text);
}

void WizardModel::SetClockText(std::string text) {
    if (text.size() > clockEdit.limit) text.resize(clockEdit.limit);
    clockEdit.text = std::move(text);
}

bool WizardModel::CheckIdCode(std::array<uint8_t, kIdCodeSize>& code) {
    const std::string& text = idEdit.text;
    if (text.empty()) {
        messages_.Show(Warning(kNoId, Icon::Error));
        return false;
    }
    code.fill(0xFF);
    const std::size_t n = text.size();
    if (characterBox.checked) {
        if (n != kIdCodeSize && messages_.Show(Question(kShortCharacterId)) != Answer::Yes) {
            return false;
        }
        std::copy_n(text.begin(), std::min(n, kIdCodeSize), code.begin());
        return true;
    }
    if (text != std::string(kIdHexLimit, 'F')) {
        for (char c : text) {
            if (ParseHexString(std::string_view(&c, 1)) < 0) {
                messages_.Show(Error(kNotHex));
                return false;
            }
        }
    }
    if (n % 2 != 0) {
        messages_.Show(Error(kOddDigits));
        return false;
    }
    if (n != kIdHexLimit && messages_.Show(Question(kShortHexId)) != Answer::Yes) return false;
    // Right-aligned: the last two digits become byte 15.
    for (std::size_t k = 0; k < n / 2 && k < kIdCodeSize; ++k) {
        const int high = HexDigitValue(text[n - 2 - 2 * k]);
        const int low = HexDigitValue(text[n - 1 - 2 * k]);
        code[kIdCodeSize - 1 - k] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

bool WizardModel::Ok() {
    if (!ok.visible) return false;
    if (settings_.TargetFamily == family::kRL78) return true;
    if (settings_.TargetFamily == family::kRX) {
        if (clockEdit.text.empty()) {
            messages_.Show(Info(kNoClock));
            return false;
        }
        const long clock = ReadDecimal(clockEdit.text);
        if (clock < kClockMinMhz || clock > kClockMaxMhz) {
            messages_.Show(Error(kClockRange));
            return false;
        }
        settings_.ExternalClock = static_cast<uint16_t>(clock);
    }
    // The code is built in a copy and stored only once accepted, so that a refused or
    // declined input leaves the stored ID code as it was.
    std::array<uint8_t, kIdCodeSize> code{};
    if (!CheckIdCode(code)) return false;
    settings_.IDCode = code;
    return true;
}

WizardResult ApplyWizardChoices(SessionSettings& settings, MessageSink& messages,
                                const WizardChoices& c) {
    auto invalid = [](std::string error) { return WizardResult{WizardOutcome::Invalid, error}; };
    const uint8_t family = FamilyOfGroup(c.group);
    if (family == 0xFF) return invalid("unknown target group");
    const std::string label = GroupLabel(c.group);

    int supplyIndex = -1, modeIndex = -1, rateIndex = -1;
    if (c.powerOutput) {
        auto* it = std::find(std::begin(kSupplies), std::end(kSupplies), *c.powerOutput);
        if (it == std::end(kSupplies)) return invalid("the supply is 50 (5 V), 33 (3 V) or 0");
        supplyIndex = static_cast<int>(it - std::begin(kSupplies));
    }
    if (c.interfaceMode) {
        if (*c.interfaceMode > kInterfaceFine) return invalid("the mode is SCI or FINE");
        modeIndex = *c.interfaceMode;
        if (c.group == group::kRL78G10 && modeIndex != kInterfaceFine) {
            return invalid(label + " always uses FINE Mode");
        }
        if (SciOnly(c.group) && modeIndex != kInterfaceSci) {
            return invalid(label + " offers only SCI Mode");
        }
    }
    if (c.bitRate) {
        auto* it = std::find(std::begin(kBitRates), std::end(kBitRates), *c.bitRate);
        if (it == std::end(kBitRates)) return invalid("the bit rate is 115200, 250000 or 500000");
        rateIndex = static_cast<int>(it - std::begin(kBitRates));
        if (c.group == group::kRL78G10 && rateIndex != 0) {
            return invalid(label + " always uses 115200 bps");
        }
    }
    if (family == family::kRL78 && (c.clock || c.idCode || c.characterInput || c.forgetIdCode)) {
        return invalid("RL78 targets take no ID code and no external clock");
    }
    if (family == family::kRA && c.clock) return invalid("RA targets take no external clock");
    if (c.clock && c.clock->size() > kClockLimit) {
        return invalid("the external clock has at most 2 characters");
    }
    const std::size_t idLimit = c.characterInput ? kIdCharacterLimit : kIdHexLimit;
    if (c.idCode && c.idCode->size() > idLimit) {
        return invalid("the ID code has at most " + std::to_string(idLimit) + " characters");
    }

    WizardModel wizard(settings, messages);
    wizard.ClickRadio(wizard_id::kRadio1 + family);
    wizard.Next();
    wizard.ClickRadio(wizard_id::kRadio1 + (c.group & 0x0F));
    wizard.Next();
    if (supplyIndex >= 0) wizard.ClickRadio(wizard_id::kRadio1 + supplyIndex);
    if (wizard.Page() < wizard.LastPage()) {
        wizard.Next();
        if (modeIndex >= 0) wizard.ClickRadio(wizard_id::kRadio1 + modeIndex);
        wizard.Next();
        if (rateIndex >= 0) wizard.ClickRadio(wizard_id::kRadio1 + rateIndex);
    }
    if (wizard.Page() < wizard.LastPage()) {
        wizard.Next();
        if ((settings.ForgetIDCode == 1) != c.forgetIdCode) wizard.ClickForgetId();
        if (c.characterInput) wizard.ClickCharacterBox();
        if (c.idCode) wizard.SetIdText(*c.idCode);
        if (c.clock) wizard.SetClockText(*c.clock);
    }
    if (wizard.Page() != wizard.LastPage())
        return invalid("the wizard did not reach its last page");
    return {wizard.Ok() ? WizardOutcome::Accepted : WizardOutcome::Refused, {}};
}

}  // namespace pellox
