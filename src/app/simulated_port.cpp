/*
 * Plays the line between host and box without a thread of its own: Write hands bytes to the box at
 * once and queues its replies in `arrivals_`, each with the time it falls due. Advance lets time
 * pass, and Deliver moves the replies that are due into `line_`, from which Read takes them. Read,
 * Write, BytesWaiting and Gone run Deliver first, so they see the line as it stands now. A hang-up
 * or Unplug sets `gone_`, which nothing here clears again.
 */
#include "app/simulated_port.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "sim/box.h"

namespace pellox {

bool SimulatedPort::Open(const std::string& device, int) {
    if (open_) return true;
    if (device != kDevice || gone_) {  // no such device, or it went away
        openError_ = ENOENT;
        return false;
    }
    open_ = true;
    device_ = device;
    openError_ = 0;
    return true;
}

bool SimulatedPort::Close() {
    // What was on its way is lost with the port, as a closed terminal drops its input.
    open_ = false;
    line_.clear();
    return true;
}

void SimulatedPort::FollowMachineTime() {
    // Places the zero so that the time already reached carries over: at `nowUs_` 5000 it lies 5 ms
    // in the past, and the next Deliver counts on from 5000.
    machineZero_ = std::chrono::steady_clock::now() - std::chrono::microseconds(nowUs_);
}

void SimulatedPort::Advance(int64_t us) {
    if (machineZero_) {
        // Until the machine's clock has come there: a sleep may end a little before it
        // (Windows counts sleeps in ticks of its timer).
        Deliver();
        const auto until =
            *machineZero_ + std::chrono::microseconds(nowUs_ + std::max<int64_t>(us, 0));
        while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
    } else if (us > 0) {
        nowUs_ += us;
    }
    Deliver();
}

void SimulatedPort::Deliver() {
    if (machineZero_) {
        const auto since = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - *machineZero_);
        nowUs_ = std::max(nowUs_, static_cast<int64_t>(since.count()));
    }
    while (!arrivals_.empty() && arrivals_.front().atUs <= nowUs_) {
        Arrival arrival = std::move(arrivals_.front());
        arrivals_.pop_front();
        if (arrival.hangUp) {
            Unplug();
            return;
        }
        // Bytes that fall due while the port is closed are dropped; a hang-up takes effect even
        // then.
        if (open_) line_.insert(line_.end(), arrival.bytes.begin(), arrival.bytes.end());
    }
}

int SimulatedPort::Read(uint8_t* buffer, int maximum) {
    Deliver();
    if (!open_ || gone_ || maximum <= 0) return 0;
    const int n = std::min<int>(maximum, static_cast<int>(line_.size()));
    std::copy_n(line_.begin(), n, buffer);
    line_.erase(line_.begin(), line_.begin() + n);
    return n;
}

int SimulatedPort::Write(const uint8_t* buffer, int count) {
    Deliver();
    if (!open_ || gone_ || count <= 0) return 0;
    // Replies queue behind the one before: with the port at 1000, `busyUntilUs_` at 5000 and a
    // pause of 2000, the next one arrives at 7000.
    int64_t at = std::max(busyUntilUs_, nowUs_);
    for (sim::Output& output : box_.Receive(buffer, static_cast<std::size_t>(count))) {
        at += output.pauseBeforeUs;
        // Its time stays in `at`, so it still delays the replies after it.
        if (output.bytes.empty() && !output.hangUp) continue;  // a pause alone
        arrivals_.push_back({at, std::move(output.bytes), output.hangUp});
    }
    busyUntilUs_ = at;
    Deliver();
    return count;
}

int SimulatedPort::BytesWaiting() {
    Deliver();
    return open_ && !gone_ ? static_cast<int>(line_.size()) : 0;
}

bool SimulatedPort::WaitForInput(int64_t timeoutUs) {
    if (BytesWaiting() > 0) return true;
    if (!open_ || gone_) return false;
    int64_t step = std::max<int64_t>(timeoutUs, 0);
    // BytesWaiting has just delivered what was due, so the first arrival left lies after `nowUs_`
    // and the step cannot be negative.
    if (!arrivals_.empty()) step = std::min(step, arrivals_.front().atUs - nowUs_);
    Advance(step);
    return BytesWaiting() > 0;
}

bool SimulatedPort::Gone() {
    Deliver();
    return open_ && gone_;
}

void SimulatedPort::Send(const std::vector<uint8_t>& bytes) {
    if (open_ && !gone_) line_.insert(line_.end(), bytes.begin(), bytes.end());
}

void SimulatedPort::Unplug() {
    gone_ = true;
    line_.clear();
    arrivals_.clear();
}

}  // namespace pellox
