// The Win32 CSerialPort without a device behind it: what fails to open, and the calls on a
// port that is not open. The transfers themselves are tested end to end under wine.
#include <gtest/gtest.h>

#include <cerrno>

#include "link/port_access.h"
#include "link/serial_port.h"

namespace pellox {
namespace {

TEST(Win32SerialPort, NamesThatAreNoPortOrNoDeviceDoNotOpen) {
    for (const char* device : {"COM249", "\\\\.\\COM250", "COM0", "COM", "/dev/ttyACM0", ""}) {
        SCOPED_TRACE(device);
        CSerialPort port;
        EXPECT_FALSE(port.Open(device, CSerialPort::kBoxBitRate));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.LastOpenError(), ENOENT);
        EXPECT_FALSE(IsUserFixable(port.LastOpenError()));
        EXPECT_EQ(port.NativeHandle(), -1);
    }
}

TEST(Win32SerialPort, APortThatIsNotOpenReadsAndWritesNothing) {
    CSerialPort port;
    uint8_t buffer[8] = {0xAA, 0x00};
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(port.Write(buffer, 2), 0);
    EXPECT_EQ(port.BytesWaiting(), 0);
    EXPECT_TRUE(port.SendByte(0x55));
    EXPECT_TRUE(port.Close());
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Open("COM251", CSerialPort::kBoxBitRate));
    EXPECT_EQ(port.Write(buffer, 2), 0);
}

TEST(Win32SerialPort, EveryUserMayOpenAPortThatIsFree) {
    EXPECT_FALSE(AccessProblem("COM1"));
    EXPECT_EQ(OwningGroup("COM1"), "");
    EXPECT_EQ(RefusalText({"COM3", EBUSY}),
              "COM3: in use by another program: close it, then try again");
}

}  // namespace
}  // namespace pellox
