/*
 * Converts between port numbers and the names Windows uses for them, with 0 standing for no port
 * throughout. Registry data is read leniently and device names strictly, and both end in the same
 * leading-digits parser, so they share its upper limit.
 */
#include "link/com_port.h"

#include <algorithm>
#include <cctype>

namespace pellox {

namespace {

// Above any COM number Windows gives out; also keeps the sum below from overflowing.
constexpr int kHighestPortNumber = 99999;

// The decimal number that `text` starts with; 0 when it starts with no digit or the number
// is past any port.
int LeadingNumber(std::string_view text) {
    int number = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        number = number * 10 + (c - '0');
        if (number > kHighestPortNumber) return 0;
    }
    return number;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
           });
}

}  // namespace

int PortNumberOfValue(const uint8_t* data, std::size_t size) {
    if (data == nullptr) return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Without a NUL, `find` returns `npos` and the whole text is kept, so `size` alone bounds the
    // read.
    text = text.substr(0, text.find('\0'));
    if (text.size() <= 3) return 0;
    return LeadingNumber(text.substr(3));
}

std::vector<std::string> SerialCommDevices(const std::vector<SerialCommValue>& values) {
    std::vector<std::string> devices;
    for (const SerialCommValue& value : values) {
        if (value.port > 0) devices.push_back("COM" + std::to_string(value.port));
    }
    return devices;
}

std::string ComDeviceName(int number) {
    const std::string name = "COM" + std::to_string(number);
    return number > 9 ? "\\\\.\\" + name : name;
}

int ComPortNumber(std::string_view device) {
    if (StartsWithNoCase(device, "\\\\.\\")) device.remove_prefix(4);
    if (!StartsWithNoCase(device, "COM")) return 0;
    const std::string_view digits = device.substr(3);
    // Every character after COM must be a digit: "COM3x" gives 0 here, whereas `PortNumberOfValue`
    // would read 3 from it. The empty test is needed because `all_of` is true for no characters.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return 0;
    }
    return LeadingNumber(digits);
}

}  // namespace pellox
