// The list of `pellox erase --blocks LIST`.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace pellox::cli {

// The block numbers of "3,7,10-12" (decimal, as `pellox info` lists the rows from 0), in
// ascending order without repeats; nullopt when the list is not of that form or names a
// number at or above the block table's size.
std::optional<std::set<unsigned long>> ParseBlockList(const std::string& text);

}  // namespace pellox::cli
