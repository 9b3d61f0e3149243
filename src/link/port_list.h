// The serial ports of this machine in a stable order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellox {

// Device paths of the serial ports, sorted by name with numbers compared as numbers
// (ttyACM2 before ttyACM10). Legacy on-board ports that have no UART behind them are
// left out. nullopt when the system offers no list of serial ports at all.
// On Windows: the ports of the registry's SerialComm key, as COMn, in the order the
// registry gives its values; nullopt when the key is missing.
std::optional<std::vector<std::string>> ListSerialPorts();

// What the system tells of one serial port. USB devices have a vendor and a product id;
// on-board ports and pseudo-terminals have none.
struct PortDetails {
    std::string device;       // the path, such as /dev/ttyACM0
    std::string description;  // on Windows the driver's device name, such as \Device\Serial0
    std::string manufacturer;
    std::string serialNumber;
    std::optional<uint16_t> vendorId;
    std::optional<uint16_t> productId;
};

// The details of `device` as the system's port list gives them (the device path may be a
// link to the port); only the path when the list does not hold it.
PortDetails DetailsOfPort(const std::string& device);

// The ports discovery tries: `first` in its order, then the ports of this machine, without
// repeats. nullopt when this machine lists no serial ports and nothing comes first.
std::optional<std::vector<std::string>> PortsAfter(const std::vector<std::string>& first);

// `preferred` devices first, in their order, then the rest of `ports` without repeats.
std::vector<std::string> PreferFirst(const std::vector<std::string>& preferred,
                                     const std::vector<std::string>& ports);

}  // namespace pellox
