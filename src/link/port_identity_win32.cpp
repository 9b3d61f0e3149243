#include "link/port_identity.h"

namespace pellox {

std::string PortIdentity(const std::string& path) {
    // COM port names stay with their device; a port that comes back comes back under its
    // name, and the port list shows it appear.
    return path;
}

}  // namespace pellox
