// One look at the serial ports, to tell what changed since the last: the port watch of
// the window compares them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellox {

// One look at the serial ports: the paths as listed and what stands behind each (its
// identity, such as PortIdentity gives), so that a path whose device was replaced behind
// its name reads as a change, as a new path does.
class PortSnapshot {
public:
    using Identify = std::function<std::string(const std::string&)>;

    PortSnapshot() = default;
    // Without `identify`, a port is its path only.
    PortSnapshot(std::optional<std::vector<std::string>> ports, const Identify& identify);

    // The paths as listed; nullopt when the system offered no list.
    const std::optional<std::vector<std::string>>& Ports() const { return ports_; }
    // The paths, or none.
    std::vector<std::string> Listed() const { return ports_.value_or(std::vector<std::string>{}); }
    // True when both looks found the same ports, in the same order, with the same devices.
    bool SameAs(const PortSnapshot& before) const { return keys_ == before.keys_; }
    // The ports of this look that `before` did not find, or whose device is another now.
    std::vector<std::string> AppearedSince(const PortSnapshot& before) const;

private:
    std::optional<std::vector<std::string>> ports_;
    std::vector<std::string> keys_;  // a port's path and its identity
};

}  // namespace pellox
