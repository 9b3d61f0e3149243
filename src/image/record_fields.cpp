#include "image/record_fields.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pellox {
namespace {

// Digit values for the data bytes; kNotHex marks every other character.
constexpr uint8_t kNotHex = 0x10;
constexpr std::array<uint8_t, 256> MakeHexTable() {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = c >= '0' && c <= '9'   ? static_cast<uint8_t>(c - '0')
                   : c >= 'A' && c <= 'F' ? static_cast<uint8_t>(c - 'A' + 10)
                   : c >= 'a' && c <= 'f' ? static_cast<uint8_t>(c - 'a' + 10)
                                          : kNotHex;
    }
    return table;
}
constexpr std::array<uint8_t, 256> kHex = MakeHexTable();

}  // namespace

void DecodeBytes(std::string_view line, std::size_t digit0, uint32_t first, uint32_t count,
                 uint8_t* out) {
    const auto* text = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t size = line.size();
    std::size_t pos = digit0 + 2 * static_cast<std::size_t>(first);
    uint32_t i = 0;
    // Whole pairs.
    if (pos < size) {
        std::size_t pairs = (size - pos) / 2;
        uint32_t whole = static_cast<uint32_t>(std::min<std::size_t>(pairs, count));
        for (; i < whole; ++i, pos += 2) {
            uint8_t hi = kHex[text[pos]];
            uint8_t lo = kHex[text[pos + 1]];
            out[i] = ((hi | lo) & kNotHex) ? 0xFF : static_cast<uint8_t>(hi << 4 | lo);
        }
        if (i < count && pos < size) {
            uint8_t hi = kHex[text[pos]];
            out[i++] = (hi & kNotHex) ? 0xFF : hi;
        }
    }
    if (i < count) std::memset(out + i, 0xFF, count - i);
}

}  // namespace pellox
