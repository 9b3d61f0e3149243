// The hexadecimal string parser shared by the wizard and the file reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellox {

// Reads digits 0-9, A-F, a-f, most significant first. An empty string, or any other
// character anywhere, gives -1: callers rely on that reading as 0xFF, 0xFFFF or
// 0xFFFFFFFF when narrowed. Digits past the sixteenth shift out of the value.
int64_t ParseHexString(std::string_view text);

// Value of one hexadecimal digit, or -1.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "0x0001FF00": an address as the messages and traces write it, eight capital digits.
std::string HexAddress(uint32_t address);

// "55 30 00 00": bytes as two capital digits each, one blank between.
std::string HexBytes(const uint8_t* bytes, std::size_t count);

}  // namespace pellox
