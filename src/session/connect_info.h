// The target description MCUInfo that every connect sequence builds for the status text:
// a type line, then the code flash range and the data flash range (or "Data FLash: None ").
#pragma once

#include <cstdint>
#include <string>

namespace pellox {

struct SessionSettings;

// Zeros in front of the digits of the code flash start address, by family.
enum class StartPrefix {
    RL78AndRA,  // "0000" above 0x10000, "000" above 0x1000, otherwise "00"
    RL78G10,    // "000" above 0x1000, otherwise "00"
    None,       // RX
};

std::string StartAddressPrefix(StartPrefix rule, uint32_t codeFlashEnd);
// Upper-case hexadecimal digits without leading zeros ("0" for zero).
std::string HexDigits(uint32_t value);
// `typeLine`, a line feed, then the address lines of `settings`.
std::string BuildMCUInfo(const std::string& typeLine, const SessionSettings& settings,
                         StartPrefix rule);

}  // namespace pellox
