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

// The ports discovery tries: `first` in its order, then the ports of this machine, without
// repeats. nullopt when this machine lists no serial ports and nothing comes first.
std::optional<std::vector<std::string>> PortsAfter(const std::vector<std::string>& first);

// `preferred` devices first, in their order, then the rest of `ports` without repeats.
std::vector<std::string> PreferFirst(const std::vector<std::string>& preferred,
                                     const std::vector<std::string>& ports);

}  // namespace pellox
