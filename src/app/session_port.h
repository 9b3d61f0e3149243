// The port of a box session in a program that may hold a simulated box in the process
// (InProcessSimulator): a device named SimulatedPort::kDevice opens that box's port, every
// other device the serial port. The session's pauses and a tick loop's clock follow the
// port that is open: the simulated box's own clock while it is, the machine's otherwise.
#pragma once

#include <memory>
#include <string>

#include "core/clock.h"
#include "link/port.h"

namespace pellox {

class SimulatedPort;

class SessionPort final : public Port, public Pauser, public TimeSource {
public:
    SessionPort();
    ~SessionPort() override;
    SessionPort(const SessionPort&) = delete;
    SessionPort& operator=(const SessionPort&) = delete;

    // The simulated box's port, opened by its device name from now on (null: none).
    void Offer(SimulatedPort* simulated) { simulated_ = simulated; }

    bool Open(const std::string& device, int bitRate) override;
    bool Close() override;
    bool IsOpen() const override { return Current().IsOpen(); }
    const std::string& Device() const override { return Current().Device(); }
    int LastOpenError() const override { return Current().LastOpenError(); }
    int Read(uint8_t* buffer, int maximum) override { return Current().Read(buffer, maximum); }
    int Write(const uint8_t* buffer, int count) override { return Current().Write(buffer, count); }
    int BytesWaiting() override { return Current().BytesWaiting(); }
    bool WaitForInput(int64_t timeoutUs) override { return Current().WaitForInput(timeoutUs); }
    bool Gone() override { return Current().Gone(); }
    intptr_t ArmInputWatch() override { return Current().ArmInputWatch(); }

    // Pauser and TimeSource: on the simulated box's clock while its port is the one in use.
    void PauseMs(int milliseconds) override;
    TimePoint Now() override;
    void SleepUntil(TimePoint when) override;

private:
    Port& Current() const;
    bool OnSimulated() const;

    std::unique_ptr<Port> serial_;
    SimulatedPort* simulated_ = nullptr;
    bool useSimulated_ = false;  // the last Open was of the simulated box's device
    SleepPauser sleep_;
    SteadyTime steady_;
};

}  // namespace pellox
