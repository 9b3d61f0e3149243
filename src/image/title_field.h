// The title field of the records that Load and the firmware update put into the box: the
// file's title, a zero byte, then spaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellox {

inline constexpr std::size_t kTitleFieldSize = 64;
// The most title bytes that fit in front of the zero byte.
inline constexpr std::size_t kTitleFieldText = kTitleFieldSize - 1;

// The title cut to at most kTitleFieldText bytes. File names are UTF-8, so a cut never
// splits a character: it falls back to the start of the character it would split.
std::string_view FitTitle(std::string_view title);

// Fills the kTitleFieldSize bytes at `field`: the fitted title, a zero byte, spaces.
void StoreTitleField(uint8_t* field, std::string_view title);

}  // namespace pellox
