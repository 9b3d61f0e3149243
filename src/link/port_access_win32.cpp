#include "link/port_access.h"

namespace pellox {

// Windows gives every user its COM ports: there are no device groups or rights to check.
// A port that does not open is either missing or held by another program.

std::string OwningGroup(const std::string&) {
    return {};
}

std::optional<int> AccessProblem(const std::string&) {
    return std::nullopt;
}

}  // namespace pellox
