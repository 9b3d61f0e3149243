// Fields of a record line by position, shared by the S-record and Intel HEX readers. A
// field that runs past the end of the line is cut there, so a missing field is empty (and
// an empty field reads as -1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/hex_string.h"

namespace pellox {

// `length` characters of `line` from `first`, cut at the end of the line.
inline std::string_view Field(std::string_view line, std::size_t first, std::size_t length) {
    if (first >= line.size()) return {};
    return line.substr(first, length);
}

// The character at `index`, or '\0' past the end of the line.
inline char CharAt(std::string_view line, std::size_t index) {
    return index < line.size() ? line[index] : '\0';
}

// The hex-string value of a field.
inline int64_t FieldValue(std::string_view line, std::size_t first, std::size_t length) {
    return ParseHexString(Field(line, first, length));
}

// What a reader of one record line tells the file reader: go on, stop at an end record,
// or stop after a failure.
enum class RecordLine { Next, EndRecord, Failed };

// Data bytes first to first + count - 1 of a record whose byte k is at characters
// digit0 + 2k and digit0 + 2k + 1. A byte with a non-hexadecimal digit reads 0xFF; a byte
// cut to one digit by the end of the line reads that digit; bytes past the end 0xFF.
void DecodeBytes(std::string_view line, std::size_t digit0, uint32_t first, uint32_t count,
                 uint8_t* out);

// The data bytes of a record line as a source for the ImagePlacer.
struct HexDigits {
    std::string_view line;
    std::size_t digit0;  // the first digit of data byte 0
    void Copy(uint32_t first, uint32_t count, uint8_t* out) const {
        DecodeBytes(line, digit0, first, count, out);
    }
};

}  // namespace pellox
