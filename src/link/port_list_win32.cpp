// The serial ports of a Windows machine: the values of the registry's SerialComm key.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "link/com_port.h"
#include "link/port_list.h"

namespace pellox {

namespace {

constexpr const char* kSerialCommKey = "Hardware\\DeviceMap\\SerialComm";

// The values of the key, read only, in the order the registry gives them; nullopt when
// there is no such key (no serial-port driver has ever started).
std::optional<std::vector<SerialCommValue>> ReadSerialCommKey() {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<SerialCommValue> values;
    for (DWORD index = 0; index < static_cast<DWORD>(kSerialCommMaxValues); ++index) {
        char name[kSerialCommNameSize];
        BYTE data[kSerialCommDataSize];
        DWORD nameSize = sizeof name;
        DWORD dataSize = sizeof data;
        const LONG result =
            ::RegEnumValueA(key, index, name, &nameSize, nullptr, nullptr, data, &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) break;
        // A value that does not fit the buffers (or cannot be read otherwise) is skipped.
        if (result != ERROR_SUCCESS) continue;
        values.push_back({std::string(name, nameSize), PortNumberOfValue(data, dataSize)});
    }
    ::RegCloseKey(key);
    return values;
}

}  // namespace

std::optional<std::vector<std::string>> ListSerialPorts() {
    auto values = ReadSerialCommKey();
    if (!values) return std::nullopt;
    return SerialCommDevices(*values);
}

PortDetails DetailsOfPort(const std::string& device) {
    PortDetails details;
    details.device = device;
    const int number = ComPortNumber(device);
    if (number <= 0) return details;
    if (auto values = ReadSerialCommKey()) {
        for (const SerialCommValue& value : *values) {
            if (value.port == number) {
                details.description = value.name;
                break;
            }
        }
    }
    return details;
}

}  // namespace pellox
