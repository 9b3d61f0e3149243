#include "session/wizard_rules.h"

#include <algorithm>

#include "core/hex_string.h"
#include "core/target_groups.h"

namespace pellox {

namespace {

constexpr const char* kNoClock = "Please input external clock!";
constexpr const char* kClockRange = "Please input external clock 1 ~ 20MHz!";
constexpr const char* kNoId = "You haven't input ID yet!";
constexpr const char* kShortCharacterId = "Input ID < 16 bytes.\nUse 0xFF to fill higher bytes?";
constexpr const char* kShortHexId = "Input ID < 16 bytes.\nUse OxFF to fill higher bytes?";
constexpr const char* kNotHex = "Please input with HEX format!";
constexpr const char* kOddDigits = "Please input with completed byte!";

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

bool SciOnly(uint8_t group) {
    const GroupInfo* g = FindGroup(group);
    return g && g->sciOnly;
}

bool SupplyPageLast(uint8_t group) {
    const GroupInfo* g = FindGroup(group);
    return g && g->supplyPageLast;
}

uint8_t PreselectedSupply(uint8_t family) {
    const FamilyInfo* f = FindFamily(family);
    return f && f->threeVolts ? kPowerOutput3V : kPowerOutput5V;
}

uint8_t ModeForGroup(uint8_t group, uint8_t mode) {
    if (SupplyPageLast(group)) return kInterfaceFine;
    if (SciOnly(group)) return kInterfaceSci;
    return mode == kInterfaceSci ? kInterfaceSci : kInterfaceFine;
}

uint32_t BitRateForGroup(uint8_t group, uint32_t rate) {
    if (SupplyPageLast(group)) return kBitRateChoices[0];
    return rate == kBitRateChoices[0] || rate == kBitRateChoices[2] ? rate : kBitRateChoices[1];
}

IdCodeCheck ReadIdCode(const std::string& text, bool characters,
                       std::array<uint8_t, kIdCodeSize>& code) {
    if (text.empty()) return IdCodeCheck::Empty;
    code.fill(0xFF);
    const std::size_t n = text.size();
    if (characters) {
        std::copy_n(text.begin(), std::min(n, kIdCodeSize), code.begin());
        return n != kIdCodeSize ? IdCodeCheck::Short : IdCodeCheck::Ok;
    }
    if (text != std::string(kIdHexLimit, 'F')) {
        for (char c : text) {
            if (ParseHexString(std::string_view(&c, 1)) < 0) return IdCodeCheck::NotHex;
        }
    }
    if (n % 2 != 0) return IdCodeCheck::OddDigits;
    // Right-aligned: the last two digits become byte 15.
    for (std::size_t k = 0; k < n / 2 && k < kIdCodeSize; ++k) {
        const int high = HexDigitValue(text[n - 2 - 2 * k]);
        const int low = HexDigitValue(text[n - 1 - 2 * k]);
        code[kIdCodeSize - 1 - k] = static_cast<uint8_t>(high * 16 + low);
    }
    return n != kIdHexLimit ? IdCodeCheck::Short : IdCodeCheck::Ok;
}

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

ClockCheck ReadClock(const std::string& text, uint16_t& clock) {
    if (text.empty()) return ClockCheck::Empty;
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

}  // namespace pellox
