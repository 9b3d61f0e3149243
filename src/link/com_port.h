// Windows names its serial ports COM1, COM2, ... and lists them in the registry key
// HKEY_LOCAL_MACHINE\Hardware\DeviceMap\SerialComm, one value a port: the driver's device
// name, and as data the port's name. These turn those names into port numbers and back;
// they are plain text work, built and tested on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellox {

// Buffer sizes for one value of the key, its name and its data, in bytes.
inline constexpr std::size_t kSerialCommNameSize = 256;
inline constexpr std::size_t kSerialCommDataSize = 256;
// Values read at most.
inline constexpr int kSerialCommMaxValues = 256;

// The port number in the data of one value, `size` bytes as the registry returned them (a
// terminating NUL may or may not be among them): the text up to the first NUL, without its
// first three characters, read as a decimal number from its leading digits. "COM3" gives 3,
// "COM12" 12; no digits there (or a number past any port) gives 0, which no port has.
int PortNumberOfValue(const uint8_t* data, std::size_t size);

// One value of the key: the driver's device name and the port number of its data.
struct SerialCommValue {
    std::string name;
    int port = 0;
};

// The devices of the values, in their order, as COMn. A value without a port number names
// no port that could open, and is left out.
std::vector<std::string> SerialCommDevices(const std::vector<SerialCommValue>& values);

// The device to open for port `number`: "COM9" up to 9, "\\.\COM10" from 10 on (names
// above 9 exist only in the device namespace).
std::string ComDeviceName(int number);

// The port number of a device as a user or the port list names it: COMn or \\.\COMn, in
// any case; 0 when `device` is no such name.
int ComPortNumber(std::string_view device);

}  // namespace pellox
