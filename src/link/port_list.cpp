/*
 * Puts the caller's devices ahead of the machine's own ports; PortsAfter fetches the list and
 * PreferFirst merges the two.
 */
#include "link/port_list.h"

#include <algorithm>

namespace pellox {

std::optional<std::vector<std::string>> PortsAfter(const std::vector<std::string>& first) {
    auto machine = ListSerialPorts();
    if (!machine && first.empty()) return std::nullopt;
    return PreferFirst(first, machine.value_or(std::vector<std::string>{}));
}

std::vector<std::string> PreferFirst(const std::vector<std::string>& preferred,
                                     const std::vector<std::string>& ports) {
    std::vector<std::string> out;
    auto add = [&out](const std::string& p) {
        // The first sighting keeps its place, even within one list: B, A, B followed by A, C gives
        // B, A, C.
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    };
    for (const auto& p : preferred) add(p);
    for (const auto& p : ports) add(p);
    return out;
}

}  // namespace pellox
