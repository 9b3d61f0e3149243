// A port whose far end is a simulated box in the same process: what the host writes goes
// straight to the box, and the box's replies become readable when their time has come. Time
// here is the port's own: it moves only when the host pauses (Pauses()) or waits for input,
// so a test through this port needs neither a pseudo-terminal nor a thread, and runs the same
// on a loaded machine as on an idle one. A host whose waits are not all the port's (a window,
// whose timers and pauses run on the machine's clock) makes the port follow the machine's
// clock instead (FollowMachineTime). The box's pauses (wire pacing, programming time,
// replies in pieces or late) are kept on the port's clock; a reply the box sends after a
// hang-up never comes, and the port is gone from then on.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "link/port.h"

namespace pellox::sim {
class Box;
}

namespace pellox {

class SimulatedPort final : public Port {
public:
    // The device name the port opens under (every other name fails with ENOENT).
    static constexpr const char* kDevice = "simulated";

    explicit SimulatedPort(sim::Box& box) : box_(box) {}

    bool Open(const std::string& device, int bitRate) override;
    bool Close() override;
    bool IsOpen() const override { return open_; }
    const std::string& Device() const override { return device_; }
    int LastOpenError() const override { return openError_; }
    int Read(uint8_t* buffer, int maximum) override;
    int Write(const uint8_t* buffer, int count) override;
    int BytesWaiting() override;
    // Lets the port's time run on to the next reply's arrival, or by `timeoutUs`, whichever
    // is sooner.
    bool WaitForInput(int64_t timeoutUs) override;
    bool Gone() override;
    // Nothing to wait on: the replies are there whenever the caller looks.
    intptr_t ArmInputWatch() override { return 0; }

    // From now on the port's time is the machine's steady clock: replies arrive as real time
    // passes, whoever waits, and the port's pauses and waits are real ones. For a host that
    // waits on timers of its own (the window's), where the port's own clock would stand
    // still between two of its ticks. The port's time never goes back.
    void FollowMachineTime();

    // The pauses of the host that uses this port: each lets the port's time run on.
    Pauser& Pauses() { return pauser_; }
    // The port's clock for a loop of ticks: it moves only when the loop sleeps (or the host
    // pauses or waits), so that the loop's periods and limits are the port's time too.
    TimeSource& Time() { return time_; }
    // Microseconds since the port was made, on its own clock.
    int64_t NowUs() const { return nowUs_; }
    // Puts bytes on the line now, as if the box had sent them (a test playing the box's part
    // by hand, or stray bytes).
    void Send(const std::vector<uint8_t>& bytes);
    // The box goes away now, as when it is pulled out.
    void Unplug();
    // True once the box has gone away (by Unplug, or a hang-up it sent).
    bool Unplugged() const { return gone_; }
    // The replies the box has sent that are still on their way, and how far ahead of the
    // port's time the last of them leaves: a box that answers later than the host waits
    // falls ever further behind.
    std::size_t RepliesOnTheirWay() const { return arrivals_.size(); }
    int64_t BehindUs() const { return std::max<int64_t>(busyUntilUs_ - nowUs_, 0); }

private:
    struct Arrival {
        int64_t atUs = 0;
        std::vector<uint8_t> bytes;
        bool hangUp = false;
    };
    class ClockPauser final : public Pauser {
    public:
        explicit ClockPauser(SimulatedPort& port) : port_(port) {}
        void PauseMs(int milliseconds) override { port_.Advance(int64_t{milliseconds} * 1000); }

    private:
        SimulatedPort& port_;
    };

    class ClockTime final : public TimeSource {
    public:
        explicit ClockTime(SimulatedPort& port) : port_(port) {}
        TimePoint Now() override {
            port_.Deliver();  // the machine's time, when the port follows it
            return TimePoint{} + std::chrono::microseconds(port_.nowUs_);
        }
        void SleepUntil(TimePoint when) override {
            const auto left = std::chrono::ceil<std::chrono::microseconds>(when - Now());
            port_.Advance(left.count());
        }

    private:
        SimulatedPort& port_;
    };

    // Lets `us` microseconds pass: on the port's own clock, or (following the machine's)
    // asleep.
    void Advance(int64_t us);
    // Moves every arrival whose time has come onto the line (the port's time first brought
    // up to the machine's, when it follows it).
    void Deliver();

    sim::Box& box_;
    ClockPauser pauser_{*this};
    ClockTime time_{*this};
    bool open_ = false;
    bool gone_ = false;
    std::string device_;
    int openError_ = 0;
    int64_t nowUs_ = 0;
    // Following the machine's clock: the steady clock's time at which the port's was 0.
    std::optional<std::chrono::steady_clock::time_point> machineZero_;
    // When the box's last reply leaves: the box sends one reply after another, as the
    // simulator's thread on a pseudo-terminal does.
    int64_t busyUntilUs_ = 0;
    std::deque<Arrival> arrivals_;
    std::deque<uint8_t> line_;
};

}  // namespace pellox
