// The system the program runs on, as a trace's heading names it ("Linux 6.1.0-18-amd64
// x86_64", "Windows 10.0.19045 x86_64"): a report from the field says where it came from.
#pragma once

#include <string>

namespace pellox {

std::string HostSystem();

}  // namespace pellox
