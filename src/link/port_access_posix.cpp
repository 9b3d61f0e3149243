#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link/port_access.h"

namespace pellox {

namespace {

// The group that owns the device, when it can be named.
std::string OwningGroup(const std::string& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return {};
    const group* g = ::getgrgid(st.st_gid);
    return g && g->gr_name ? std::string(g->gr_name) : std::string();
}

}  // namespace

bool IsUserFixable(int openError) {
    return openError == EACCES || openError == EPERM || openError == EBUSY;
}

std::string RefusalText(const RefusedPort& refused) {
    if (refused.error == EBUSY) {
        return refused.device + ": in use by another program: close it, then try again";
    }
    if (refused.error == EACCES || refused.error == EPERM) {
        std::string group = OwningGroup(refused.device);
        std::string text = refused.device + ": permission denied: ";
        if (group.empty() || group == "root") {
            return text + "ask your administrator for read and write access to the device";
        }
        return text + "add your user to the '" + group + "' group (sudo usermod -aG " + group +
               " $USER), then log in again";
    }
    return refused.device + ": " + std::strerror(refused.error);
}

std::optional<int> AccessProblem(const std::string& device) {
    if (::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0) return std::nullopt;
    if (errno == EACCES || errno == EPERM) return errno;
    return std::nullopt;
}

}  // namespace pellox
