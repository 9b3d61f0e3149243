// A udev rule that lets the logged-in user open the box without being in the device's group,
// and keeps ModemManager from probing it (its probe bytes would reach the box).
#pragma once

#include <optional>
#include <string>

#include "link/port_list.h"

namespace pellox {

// Where the rule goes: before the rules that act on the uaccess tag.
inline constexpr const char* kUdevRulePath = "/etc/udev/rules.d/70-pellox.rules";

// The rule file for the USB device behind `port`, with comments that say how to install it;
// nullopt when the port has no USB vendor and product id.
std::optional<std::string> UdevRule(const PortDetails& port);

}  // namespace pellox
