#include "link/serial_port.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/raw_pty.h"
#include "support/sim_fixture.h"

namespace pellox {
namespace {

using testing::RawPty;

TEST(SerialPort, ReadTakesAtMostWhatIsQueuedAndLeavesTheRest) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.DevicePath(), Port::kBoxBitRate));

    pty.Send({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_TRUE(testing::WaitForQueued(port, 10));
    uint8_t buf[16] = {};
    EXPECT_EQ(port.Read(buf, 6), 6);
    EXPECT_EQ(buf[5], 5);
    EXPECT_EQ(port.BytesWaiting(), 4);
    EXPECT_EQ(port.Read(buf, 6), 4);
    EXPECT_EQ(buf[0], 6);
    // Nothing queued: returns at once with nothing.
    EXPECT_EQ(port.Read(buf, 6), 0);

    pty.Send({0xA, 0xB, 0xC});
    ASSERT_TRUE(testing::WaitForQueued(port, 3));
    EXPECT_EQ(port.Read(buf, 6), 3);
}

TEST(SerialPort, WriteReachesTheOtherSide) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.DevicePath(), Port::kBoxBitRate));
    const uint8_t frame[] = {0xAA, 0x00, 0x0A, 0x0D, 0x11, 0x13};  // no byte is translated
    EXPECT_EQ(port.Write(frame, 6), 6);
    EXPECT_EQ(pty.Receive(6), std::vector<uint8_t>(frame, frame + 6));
    EXPECT_TRUE(port.SendByte(0x7F));
    EXPECT_EQ(pty.Receive(1), std::vector<uint8_t>{0x7F});
}

// A terminal in the system's default settings, as a freshly plugged USB serial device
// has them (XON/XOFF, CR/LF translation, canonical mode, signals): the port makes the line
// raw itself, so every byte value passes unchanged both ways, 0x11 and 0x13 included.
TEST(SerialPort, EveryByteValuePassesBothWaysOnATerminalInDefaultSettings) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    auto before = testing::ReadLineSettings(pty.DevicePath());
    ASSERT_TRUE(before.canonical && before.softwareFlowControl);  // really the defaults
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.DevicePath(), Port::kBoxBitRate));
    auto after = testing::ReadLineSettings(pty.DevicePath());
    EXPECT_FALSE(after.softwareFlowControl);
    EXPECT_FALSE(after.parityMarking);
    EXPECT_FALSE(after.parity);

    std::vector<uint8_t> reply{0x55, 0x06, 0x11, 0x13, 0x0D, 0x0A, 0x03, 0x7F,
                               0x13, 0x04, 0x1A, 0x1C, 0x00, 0xFF, 0x11};
    for (int v = 0; v < 256; ++v) reply.push_back(static_cast<uint8_t>(v));
    const int n = static_cast<int>(reply.size());
    pty.Send(reply);
    ASSERT_TRUE(testing::WaitForQueued(port, n));
    std::vector<uint8_t> got(reply.size() + 8);
    EXPECT_EQ(port.Read(got.data(), static_cast<int>(got.size())), n);
    got.resize(reply.size());
    EXPECT_EQ(got, reply);
    // An XOFF among the bytes received must not stop what the host sends.
    EXPECT_EQ(port.Write(reply.data(), n), n);
    EXPECT_EQ(pty.Receive(reply.size()), reply);
}

TEST(SerialPort, LineSettingsAreRawEightDataBitsTwoStopBitsAtTheRequestedRate) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.DevicePath(), 1000000));
    auto s = testing::ReadLineSettings(pty.DevicePath());
    EXPECT_EQ(s.outputRate, 1000000);
    EXPECT_TRUE(s.eightDataBits);
    EXPECT_TRUE(s.twoStopBits);
    EXPECT_FALSE(s.canonical);
    EXPECT_FALSE(s.echo);

    // Open on an open port changes nothing, not even the rate.
    EXPECT_TRUE(port.Open(pty.DevicePath(), 115200));
    EXPECT_EQ(testing::ReadLineSettings(pty.DevicePath()).outputRate, 1000000);
}

TEST(SerialPort, ClosedPortReadsAndWritesNothing) {
    SerialPort never;
    uint8_t buf[4] = {1, 2, 3, 4};
    EXPECT_EQ(never.Read(buf, 4), 0);
    EXPECT_EQ(never.Write(buf, 4), 0);
    EXPECT_EQ(never.BytesWaiting(), 0);
    EXPECT_TRUE(never.Close());
    EXPECT_TRUE(never.Close());

    RawPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.DevicePath(), Port::kBoxBitRate));
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Close());
    EXPECT_EQ(port.Write(buf, 4), 0);
    EXPECT_EQ(port.Read(buf, 4), 0);
}

TEST(SerialPort, FailedOpenHoldsNothing) {
    const int before = testing::CountOpenDescriptors();
    SerialPort port;
    EXPECT_FALSE(port.Open("/dev/pellox-no-such-device", Port::kBoxBitRate));
    // A device that opens but is no terminal rejects the line settings and is closed again.
    EXPECT_FALSE(port.Open("/dev/null", Port::kBoxBitRate));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(testing::CountOpenDescriptors(), before);
}

TEST(SerialPort, SecondOpenOfAnOpenDeviceFails) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort first, second;
    ASSERT_TRUE(first.Open(pty.DevicePath(), Port::kBoxBitRate));
    EXPECT_FALSE(second.Open(pty.DevicePath(), Port::kBoxBitRate));
    first.Close();
    EXPECT_TRUE(second.Open(pty.DevicePath(), Port::kBoxBitRate));
}

}  // namespace
}  // namespace pellox

namespace pellox {
namespace {

TEST(SerialPort, WriteThatCannotFinishGivesZeroAfterTheBoundAndThePortStaysUsable) {
    testing::RawPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.DevicePath(), Port::kBoxBitRate));
    // Nobody reads the other side: a large write fills the terminal's queues and stalls.
    std::vector<uint8_t> big(1 << 20, 0x11);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.Write(big.data(), static_cast<int>(big.size())), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_GE(ms, SerialPort::kWriteTimeoutMs - 50);
    EXPECT_LT(ms, SerialPort::kWriteTimeoutMs + 1000);
    // The abandoned frame is dropped; the next one goes out whole.
    pty.Receive(1 << 20, 200);  // whatever had already left before the time-out
    const uint8_t frame[] = {0xAA, 0x00};
    EXPECT_EQ(port.Write(frame, 2), 2);
    EXPECT_EQ(pty.Receive(2, 1000), (std::vector<uint8_t>{0xAA, 0x00}));
}

}  // namespace
}  // namespace pellox
