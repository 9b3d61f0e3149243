/*
 * Turns the flash ranges already stored in the session into display text; it changes nothing in
 * the session.
 */
#include "session/connect_info.h"

#include "session/session_settings.h"

namespace pellox {

// Both limits are exclusive: an end of exactly 0x10000 gives "000", and 0x10001 gives "0000".
std::string StartAddressPrefix(StartPrefix rule, uint32_t codeFlashEnd) {
    switch (rule) {
        case StartPrefix::RL78AndRA:
            if (codeFlashEnd > 0x10000) return "0000";
            if (codeFlashEnd > 0x1000) return "000";
            return "00";
        case StartPrefix::RL78G10:
            return codeFlashEnd > 0x1000 ? "000" : "00";
        case StartPrefix::None:
            return "";
    }
    return "";
}

std::string HexDigits(uint32_t value) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    // Takes the lowest digit first and inserts it in front; testing after the first round gives
    // zero its one digit.
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

std::string BuildMCUInfo(const std::string& typeLine, const SessionSettings& s, StartPrefix rule) {
    std::string info = typeLine + "\n";
    info += "Code Flash Start Address:\t0x" + StartAddressPrefix(rule, s.CodeFlashEnd) +
            HexDigits(s.CodeFlashStart) + "\n";
    info += "Code Flash End Address:\t0x" + HexDigits(s.CodeFlashEnd) + "\n";
    // An end of 0 stands for no data flash, whatever the start holds.
    if (s.DataFlashEnd == 0) {
        info += "Data FLash: None \n";
    } else {
        info += "Data Flash Start Address:\t0x" + HexDigits(s.DataFlashStart) + "\n";
        info += "Data Flash End Address:\t0x" + HexDigits(s.DataFlashEnd) + "\n";
    }
    return info;
}

}  // namespace pellox
