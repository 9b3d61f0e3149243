// The one path to the box: a serial port opened exclusively at a given bit rate with
// 8 data bits and 2 stop bits. Reads never wait for bytes that have not arrived;
// writes are bounded by kWriteTimeoutMs. Failures are false or 0, never exceptions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/port.h"

namespace pellox {

class SerialPort final : public Port {
public:
    static constexpr int kWriteTimeoutMs = 1000;

    SerialPort();
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device (a path such as /dev/ttyACM0; on Windows a port name such as COM3)
    // for exclusive use. Returns true at once, changing nothing, when the port is already
    // open. A failed open holds nothing.
    bool Open(const std::string& device, int bitRate) override;
    // Always true; closing a closed port does nothing.
    bool Close() override;
    // At most `maximum` of the bytes queued now; 0 when closed, nothing queued or failed.
    int Read(uint8_t* buffer, int maximum) override;
    // The count written, or 0 when closed, failed, or not finished within
    // kWriteTimeoutMs. A write still pending then is discarded from the output queue,
    // so that no tail of it reaches the box in front of the next frame.
    int Write(const uint8_t* buffer, int count) override;
    int BytesWaiting() override;
    // Lets a caller that waits for an answer sleep without missing its arrival by a polling
    // interval.
    bool WaitForInput(int64_t timeoutUs) override;
    bool SendByte(uint8_t value);
    bool Gone() override;

    bool IsOpen() const override { return isOpen; }
    // The descriptor of the open device (-1 when closed, and always on Windows, whose
    // devices have handles instead). Reading and writing stay with this class.
    int NativeHandle() const { return isOpen ? handle : -1; }
    // For an event loop that wants to be told when bytes arrive: starts a watch for the next
    // received byte and gives what the loop waits on, 0 when the port is closed. POSIX: the
    // descriptor, readable while bytes are queued. Windows: an event that the driver signals
    // when a byte arrives (already signalled when bytes are queued); the watch ends when it
    // has been signalled, and is started again with the next call.
    intptr_t ArmInputWatch() override;
    const std::string& Device() const override { return device_; }
    // The Windows backend translates its error codes into errno values.
    int LastOpenError() const override { return openError_; }

private:
    // What only one platform's backend keeps of the open port (Windows: the device handle
    // and the overlapped transfers with their events); defined in that backend's file.
    struct PlatformState;

    int handle = -1;
    bool isOpen = false;
    std::string device_;
    int openError_ = 0;
    std::unique_ptr<PlatformState> platform_;
};

}  // namespace pellox
