// The Win32 SerialPort: what fails to open, the calls on a port that is not open, and, on a
// device that the wine tests provide, the reads and the bounded write.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "link/port_access.h"
#include "link/serial_port.h"

namespace pellox {
namespace {

TEST(Win32SerialPort, NamesThatAreNoPortOrNoDeviceDoNotOpen) {
    for (const char* device : {"COM249", "\\\\.\\COM250", "COM0", "COM", "/dev/ttyACM0", ""}) {
        SCOPED_TRACE(device);
        SerialPort port;
        EXPECT_FALSE(port.Open(device, Port::kBoxBitRate));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.LastOpenError(), ENOENT);
        EXPECT_FALSE(IsUserFixable(port.LastOpenError()));
        EXPECT_EQ(port.NativeHandle(), -1);
    }
}

TEST(Win32SerialPort, APortThatIsNotOpenReadsAndWritesNothing) {
    SerialPort port;
    uint8_t buffer[8] = {0xAA, 0x00};
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(port.Write(buffer, 2), 0);
    EXPECT_EQ(port.BytesWaiting(), 0);
    EXPECT_FALSE(port.WaitForInput(1000));
    EXPECT_TRUE(port.SendByte(0x55));
    EXPECT_TRUE(port.Close());
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Open("COM251", Port::kBoxBitRate));
    EXPECT_EQ(port.Write(buffer, 2), 0);
}

TEST(Win32SerialPort, EveryUserMayOpenAPortThatIsFree) {
    EXPECT_FALSE(AccessProblem("COM1"));
    EXPECT_EQ(OwningGroup("COM1"), "");
    EXPECT_EQ(RefusalText({"COM3", EBUSY}),
              "COM3: in use by another program: close it, then try again");
}

// The wine tests name the device in PELLOX_WIN32_TEST_PORT: a pseudo-terminal whose other
// side answers the first two bytes with the ten bytes 1..10, checks the line settings, and
// then takes nothing more.
TEST(Win32SerialPortOnADevice, ReadsWhatIsQueuedAndGivesUpAWriteNobodyTakes) {
    const char* device = std::getenv("PELLOX_WIN32_TEST_PORT");
    if (device == nullptr) GTEST_SKIP() << "no device given in PELLOX_WIN32_TEST_PORT";
    SerialPort port;
    ASSERT_TRUE(port.Open(device, Port::kBoxBitRate)) << port.LastOpenError();
    EXPECT_TRUE(port.Open(device, 9600));  // open already: nothing changes, the rate neither
    const uint8_t hello[2] = {0xAA, 0x00};
    ASSERT_EQ(port.Write(hello, 2), 2);
    // Wakes as the answer arrives.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(port.WaitForInput(10000000));
    std::printf("WaitForInput woke %lld us after the question\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (port.BytesWaiting() < 10 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(port.BytesWaiting(), 10);
    uint8_t buffer[16] = {};
    EXPECT_EQ(port.Read(buffer, 6), 6);
    EXPECT_EQ(port.BytesWaiting(), 4);
    EXPECT_EQ(port.Read(buffer + 6, 6), 4);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 10),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(port.Read(buffer, 6), 0);  // nothing queued: at once, without waiting
    EXPECT_FALSE(port.WaitForInput(0));
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(port.WaitForInput(50000));
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(45));
    EXPECT_LT(took, std::chrono::milliseconds(1000));

    const std::vector<uint8_t> unread(64 * 1024, 0x5A);
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(port.Write(unread.data(), static_cast<int>(unread.size())), 0);
    took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(SerialPort::kWriteTimeoutMs - 50));
    EXPECT_LT(took, std::chrono::milliseconds(3 * SerialPort::kWriteTimeoutMs));

    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Read(buffer, 6), 0);
    EXPECT_EQ(port.Write(hello, 2), 0);
    EXPECT_FALSE(port.WaitForInput(1000));
}

}  // namespace
}  // namespace pellox
