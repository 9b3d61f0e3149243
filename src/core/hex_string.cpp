/*
 * Parses hexadecimal text through a digit table built at compile time, and writes addresses and
 * bytes one capital digit for each four bits.
 */
#include "core/hex_string.h"

#include <array>

namespace pellox {

namespace {

// HexDigitValue of every character, looked up: the file reader parses two fields a line.
constexpr std::array<int8_t, 256> MakeDigitTable() {
    std::array<int8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<int8_t>(HexDigitValue(static_cast<char>(c)));
    return table;
}
constexpr std::array<int8_t, 256> kDigit = MakeDigitTable();

}  // namespace

int64_t ParseHexString(std::string_view text) {
    if (text.empty()) return -1;
    uint64_t value = 0;
    for (char c : text) {
        // The cast keeps a character above 0x7F from becoming a negative index where char is
        // signed.
        const int digit = kDigit[static_cast<unsigned char>(c)];
        if (digit < 0) return -1;
        // "1F" gives 1, then 1 * 16 + 15 = 31. The value is unsigned so that digits shifted out at
        // the top are simply dropped.
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return static_cast<int64_t>(value);
}

std::string HexAddress(uint32_t address) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x";
    // Starts at the top four bits and keeps leading zeros: 0x1FF00 gives "0x0001FF00".
    for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(address >> shift) & 0xF];
    return text;
}

std::string HexBytes(const uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

}  // namespace pellox
