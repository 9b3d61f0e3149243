// Fields of a record line by position. A field that runs past the end of the line is
// cut there, so a missing field is empty (and an empty field reads as -1).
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

}  // namespace pellox
