// The names of Windows serial ports: the registry's SerialComm values, the device to open for
// a port number, and the port a user names.
#include "link/com_port.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pellox {
namespace {

std::vector<uint8_t> Bytes(const char* text, std::size_t size) {
    return std::vector<uint8_t>(text, text + size);
}

TEST(SerialCommValue, ThePortNumberFollowsTheFirstThreeCharacters) {
    struct Case {
        const char* text;
        std::size_t size;  // as the registry reports it
        int port;
    };
    const Case cases[] = {
        {"COM3", 5, 3},             // with its terminating NUL
        {"COM12", 5, 12},           // without one
        {"COM255\0COM9", 11, 255},  // the text ends at its first NUL
        {"COM7x", 6, 7},            // leading digits only
        {"CNCA0", 6, 0},            // the first three characters are dropped whatever they are
        {"XYZ4", 5, 4},
        {"COM", 4, 0},  // no digits: port 0, which no port has
        {"CO", 3, 0},
        {"", 1, 0},
        {"COM 3", 6, 0},
        {"COM0", 5, 0},
        {"COM123456789", 13, 0},  // past any port, and no overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<uint8_t> data = Bytes(c.text, c.size);
        EXPECT_EQ(PortNumberOfValue(data.data(), data.size()), c.port);
    }
    // A full 256-byte buffer without a NUL is read up to its end, not past it.
    std::vector<uint8_t> full(kSerialCommDataSize, '7');
    std::memcpy(full.data(), "COM", 3);
    EXPECT_EQ(PortNumberOfValue(full.data(), full.size()), 0);
    std::fill(full.begin() + 5, full.end(), ' ');
    EXPECT_EQ(PortNumberOfValue(full.data(), full.size()), 77);
    EXPECT_EQ(PortNumberOfValue(nullptr, 0), 0);
}

TEST(SerialCommValue, ThePortsInTheRegistrysOrderWithoutThoseThatNameNone) {
    const std::vector<SerialCommValue> values = {{"\\Device\\USBSER000", 12},
                                                 {"\\Device\\Serial0", 1},
                                                 {"\\Device\\Odd", 0},
                                                 {"\\Device\\Serial1", 2}};
    EXPECT_EQ(SerialCommDevices(values), (std::vector<std::string>{"COM12", "COM1", "COM2"}));
    EXPECT_TRUE(SerialCommDevices({}).empty());
}

TEST(ComPort, PortsAboveNineAreOpenedInTheDeviceNamespace) {
    EXPECT_EQ(ComDeviceName(1), "COM1");
    EXPECT_EQ(ComDeviceName(9), "COM9");
    EXPECT_EQ(ComDeviceName(10), "\\\\.\\COM10");
    EXPECT_EQ(ComDeviceName(256), "\\\\.\\COM256");
}

TEST(ComPort, TheNumberOfAPortAUserNames) {
    struct Case {
        const char* device;
        int port;
    };
    const Case cases[] = {
        {"COM3", 3},  {"com12", 12},      {"\\\\.\\COM10", 10}, {"\\\\.\\com4", 4}, {"COM", 0},
        {"COM3x", 0}, {"COM-3", 0},       {"/dev/ttyACM0", 0},  {"\\\\.\\", 0},     {"XCOM3", 0},
        {"", 0},      {"COM99999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(ComPortNumber(c.device), c.port);
    }
    // What the port list gives opens as the same port.
    for (int n : {1, 9, 10, 200}) {
        EXPECT_EQ(ComPortNumber(ComDeviceName(n)), n);
        EXPECT_EQ(ComPortNumber("COM" + std::to_string(n)), n);
    }
}

}  // namespace
}  // namespace pellox
