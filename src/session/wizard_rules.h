// What the wizard's pages offer and preselect, and the checks of its OK (the typed clock and
// ID code), written once for the wizard dialog (WizardModel) and the command line's choices
// (ApplyWizardChoices).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/messages.h"
#include "session/session_settings.h"

namespace pellox {

// The three choices of the supply page and of the bit-rate page, in their order.
inline constexpr std::array<uint8_t, 3> kSupplyChoices = {kPowerOutput5V, kPowerOutput3V,
                                                          kPowerOutputOff};
inline constexpr std::array<uint32_t, 3> kBitRateChoices = {115200, 250000, 500000};

// The index of `value` among a page's choices, or -1.
template <typename T, typename V>
int ChoiceIndex(const std::array<T, 3>& choices, V value) {
    for (int i = 0; i < 3; ++i) {
        if (choices[i] == value) return i;
    }
    return -1;
}

// The groups whose mode page offers only "SCI Mode".
bool SciOnly(uint8_t group);
// The groups whose wizard ends on the supply page, with FINE Mode and 115200 bps.
bool SupplyPageLast(uint8_t group);

// The supply the supply page preselects for `family`: 3 V for a family of 3 V targets,
// otherwise 5 V.
uint8_t PreselectedSupply(uint8_t family);
// The mode `group` runs in, from `mode` (what was chosen or stored): FINE for a group whose
// wizard ends on the supply page, SCI for a group that offers only SCI; otherwise `mode`
// when it is SCI, else FINE.
uint8_t ModeForGroup(uint8_t group, uint8_t mode);
// The bit rate `group` runs at, from `rate` (what was chosen or stored): 115200 for a group
// whose wizard ends on the supply page; otherwise `rate` when it is 115200 or 500000, else
// 250000 (the page's preselection).
uint32_t BitRateForGroup(uint8_t group, uint32_t rate);

// The edits of the ID code page.
inline constexpr std::size_t kIdHexLimit = 32;
inline constexpr std::size_t kIdCharacterLimit = 16;
inline constexpr std::size_t kClockLimit = 2;
inline constexpr uint16_t kClockMinMhz = 1;
inline constexpr uint16_t kClockMaxMhz = 20;
inline constexpr const char* kDefaultClockText = "12";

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

}  // namespace pellox
