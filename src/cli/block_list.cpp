/*
 * Reads the list item by item between commas, treats a single number as a range of one, and
 * refuses the whole list at the first bad item; the set sorts the numbers and merges repeats.
 */
#include "cli/block_list.h"

#include <cerrno>
#include <cstdlib>

#include "session/session_settings.h"

namespace pellox::cli {

std::optional<std::set<unsigned long>> ParseBlockList(const std::string& text) {
    std::set<unsigned long> blocks;
    auto number = [](const std::string& s, unsigned long& value) {
        // strtoul by itself would accept leading blanks and a sign, so nothing but digits may
        // reach it.
        if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
        errno = 0;
        value = std::strtoul(s.c_str(), nullptr, 10);
        return errno == 0 && value < kMaxBlocks;
    };
    std::size_t at = 0;
    // With `<=` a comma at the end yields one more item, an empty one, so "3," is refused.
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        std::string item =
            text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        std::size_t dash = item.find('-');
        unsigned long first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!number(item, first)) return std::nullopt;
            last = first;
        } else if (!number(item.substr(0, dash), first) || !number(item.substr(dash + 1), last) ||
                   last < first) {
            return std::nullopt;
        }
        for (unsigned long b = first; b <= last; ++b) blocks.insert(b);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (blocks.empty()) return std::nullopt;
    return blocks;
}

}  // namespace pellox::cli
