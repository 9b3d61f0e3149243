// What the link and the front ends need of the way to one box: open it by its device name,
// move bytes (ByteLine), wait for bytes to arrive, notice that the device went away, and
// give an event loop something to wait on. The serial port (POSIX and Win32 backends) is
// one such port; an in-process simulated box (app/simulated_port.h) is another, for tests
// that want neither a pseudo-terminal nor a thread.
#pragma once

#include <cstdint>
#include <string>

#include "link/byte_line.h"

namespace pellox {

class Port : public ByteLine {
public:
    static constexpr int kBoxBitRate = 1000000;

    // Opens the device for exclusive use. Returns true at once, changing nothing, when the
    // port is already open. A failed open holds nothing; LastOpenError says why.
    virtual bool Open(const std::string& device, int bitRate) = 0;
    // Always true; closing a closed port does nothing.
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    // The device opened last (as given to Open).
    virtual const std::string& Device() const = 0;
    // Why the last Open failed, as an errno value (EACCES, EBUSY, ENOENT, ENOTTY, ...);
    // 0 after a successful Open.
    virtual int LastOpenError() const = 0;
    // Waits until at least one byte is queued or `timeoutUs` microseconds have passed,
    // whichever comes first; true when bytes are queued. 0 only looks.
    virtual bool WaitForInput(int64_t timeoutUs) = 0;
    // True when the open device has gone away (pulled out, hung up); false when it is there
    // or the port is closed. Only looks.
    virtual bool Gone() = 0;
    // For an event loop that wants to be told when bytes arrive: starts a watch for the next
    // received byte and gives what the loop waits on (a descriptor on POSIX systems, an event
    // on Windows); 0 when there is nothing to wait on (a closed port, a port in the same
    // process, whose bytes are there whenever the loop looks).
    virtual intptr_t ArmInputWatch() = 0;
};

}  // namespace pellox
