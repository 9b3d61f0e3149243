// The port list as a module that a program loads when it first needs the list: pellox loads
// the Qt port list (port_list_qt.cpp) so, and its commands that list no ports start without
// loading Qt. The module exports one C function, named kPortListModuleEntry, that returns
// the table of the platform's port-list functions; the program forwards them to it (and
// builds port_list.cpp, what every platform shares, itself).
#pragma once

#include "link/port_list.h"

namespace pellox {

struct PortListFunctions {
    std::optional<std::vector<std::string>> (*listSerialPorts)();
    PortDetails (*detailsOfPort)(const std::string& device);
};

inline constexpr const char* kPortListModuleEntry = "pellox_port_list_functions";
using PortListModuleEntry = const PortListFunctions* (*)();

}  // namespace pellox
