// The serial ports of this machine in a stable order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pellox {

// Device paths of the serial ports, sorted by name with numbers compared as numbers
// (ttyACM2 before ttyACM10). Legacy on-board ports that have no UART behind them are
// left out. nullopt when the system offers no list of serial ports at all.
std::optional<std::vector<std::string>> ListSerialPorts();

// `preferred` devices first, in their order, then the rest of `ports` without repeats.
std::vector<std::string> PreferFirst(const std::vector<std::string>& preferred,
                                     const std::vector<std::string>& ports);

}  // namespace pellox
