/*
 * Sends port calls to a serial or a simulated port, and waits to real or simulated time. Open
 * picks the port by device name, and that choice outlasts Close. Time is simulated only while the
 * simulated port is open.
 */
#include "app/session_port.h"

#include "app/simulated_port.h"
#include "link/serial_port.h"

namespace pellox {

SessionPort::SessionPort() : serial_(std::make_unique<SerialPort>()) {}

SessionPort::~SessionPort() = default;

bool SessionPort::Open(const std::string& device, int bitRate) {
    // An open port stays the one in use, as Open of an open port changes nothing.
    if (Current().IsOpen()) return true;
    // With no simulated port set, even kDevice goes to the serial one, so Current has an object to
    // return.
    useSimulated_ = simulated_ && device == SimulatedPort::kDevice;
    return Current().Open(device, bitRate);
}

bool SessionPort::Close() {
    return Current().Close();
}

Port& SessionPort::Current() const {
    return useSimulated_ ? static_cast<Port&>(*simulated_) : *serial_;
}

bool SessionPort::OnSimulated() const {
    return useSimulated_ && simulated_->IsOpen();
}

void SessionPort::PauseMs(int milliseconds) {
    if (OnSimulated()) {
        simulated_->Pauses().PauseMs(milliseconds);
    } else {
        sleep_.PauseMs(milliseconds);
    }
}

TimeSource::TimePoint SessionPort::Now() {
    return OnSimulated() ? simulated_->Time().Now() : steady_.Now();
}

// `when` must come from Now under the same open port, as the two clocks need not agree.
void SessionPort::SleepUntil(TimePoint when) {
    if (OnSimulated()) {
        simulated_->Time().SleepUntil(when);
    } else {
        steady_.SleepUntil(when);
    }
}

}  // namespace pellox
