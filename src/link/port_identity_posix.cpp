#include <sys/stat.h>

#include "link/port_identity.h"

namespace pellox {

std::string PortIdentity(const std::string& path) {
    // The device node the path leads to (a link followed): its device number and inode,
    // which a new terminal or a device plugged in again does not share with the old one.
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0) return {};
    return std::to_string(static_cast<unsigned long long>(node.st_rdev)) + ":" +
           std::to_string(static_cast<unsigned long long>(node.st_ino));
}

}  // namespace pellox
