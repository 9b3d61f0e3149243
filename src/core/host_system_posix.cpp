/*
 * Joins the system's name, release and machine as uname reports them, or gives a fixed phrase when
 * that call fails.
 */
#include <sys/utsname.h>

#include "core/host_system.h"

namespace pellox {

std::string HostSystem() {
    utsname name{};
    if (::uname(&name) != 0) return "an unknown system";
    return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

}  // namespace pellox
