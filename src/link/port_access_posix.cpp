/*
 * Answers from the device node's owner and rights, without opening the device.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "link/port_access.h"

namespace pellox {

std::string OwningGroup(const std::string& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return {};
    const group* g = ::getgrgid(st.st_gid);
    return g && g->gr_name ? std::string(g->gr_name) : std::string();
}

std::optional<int> AccessProblem(const std::string& device) {
    // AT_EACCESS tests the effective user and group, as an open would; plain access() tests the
    // real ones.
    if (::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0) return std::nullopt;
    if (errno == EACCES || errno == EPERM) return errno;
    // A missing device, for one, is not a matter of rights.
    return std::nullopt;
}

}  // namespace pellox
