/*
 * Sorts the errors of a failed open into those a user can cure and the rest, and words each
 * refusal with its cure, asking OwningGroup for the group to join.
 */
#include "link/port_access.h"

#include <cerrno>
#include <cstring>

namespace pellox {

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
        // Joining root's group is no cure to suggest, and without a group name there is no command
        // to give.
        if (group.empty() || group == "root") {
            return text + "ask your administrator for read and write access to the device";
        }
        return text + "add your user to the '" + group + "' group (sudo usermod -aG " + group +
               " $USER), then log in again";
    }
    return refused.device + ": " + std::strerror(refused.error);
}

}  // namespace pellox
