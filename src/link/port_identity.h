// What a serial device's path stands for right now, so that a device replaced behind the
// same path (a box plugged in again under the name it had, a new simulated box behind a
// link) can be told from the one that was there.
#pragma once

#include <string>

namespace pellox {

// A text that changes when another device comes to stand behind `path`; empty when nothing
// does. Where devices are named for good (Windows' COM ports) it is the path itself.
std::string PortIdentity(const std::string& path);

}  // namespace pellox
