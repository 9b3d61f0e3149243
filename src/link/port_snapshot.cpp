/*
 * Builds one key per listed port, in list order, and finds new ports by comparing keys.
 */
#include "link/port_snapshot.h"

#include <algorithm>

namespace pellox {

PortSnapshot::PortSnapshot(std::optional<std::vector<std::string>> ports, const Identify& identify)
    : ports_(std::move(ports)) {
    // Both looks need `identify` or neither: the bare key "COM3" never equals "COM3\nCOM3".
    for (const std::string& port : Listed())
        keys_.push_back(identify ? port + "\n" + identify(port) : port);
}

std::vector<std::string> PortSnapshot::AppearedSince(const PortSnapshot& before) const {
    std::vector<std::string> appeared;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        // Without a list there are no keys, so ports_ holds a value here.
        if (std::find(before.keys_.begin(), before.keys_.end(), keys_[i]) == before.keys_.end())
            appeared.push_back((*ports_)[i]);
    }
    return appeared;
}

}  // namespace pellox
