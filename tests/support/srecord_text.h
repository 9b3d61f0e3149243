// Motorola S-record text for tests: single lines with a correct checksum, whole files of
// S3 lines, and byte patterns that differ from page to page.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pellox::testing {

// An S-record line with a correct checksum; `type` '1', '2' or '3' (2, 3 or 4 address bytes).
inline std::string SRecord(char type, uint32_t address, const std::vector<uint8_t>& data) {
    const int addressBytes = type - '1' + 2;
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(addressBytes + data.size() + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    bytes.push_back(static_cast<uint8_t>(~sum));
    std::string line = std::string("S") + type;
    char hex[3];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line + "\n";
}

// A whole file: `data` from `address` in S3 lines of `lineBytes` bytes (at most 250), then
// an S7 end record.
inline std::string SRecords(uint32_t address, const std::vector<uint8_t>& data,
                            std::size_t lineBytes = 16) {
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += lineBytes) {
        const std::size_t n = std::min<std::size_t>(lineBytes, data.size() - at);
        out += SRecord('3', address + static_cast<uint32_t>(at),
                       std::vector<uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                            data.begin() + static_cast<std::ptrdiff_t>(at + n)));
    }
    return out + "S70500000000FA\n";
}

// `size` bytes that repeat only after 64 KB, different for each `seed`.
inline std::vector<uint8_t> Pattern(std::size_t size, unsigned seed) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 31 + seed) ^ (i >> 8));
    return bytes;
}

}  // namespace pellox::testing
