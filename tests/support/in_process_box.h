// A simulated box in the test's own process, behind the in-process port: no pseudo-terminal,
// no thread, and time that passes only when the host pauses or waits. For the unit tests of
// the monitor, the connect sequences and the operations.
#pragma once

#include <cstdint>
#include <vector>

#include "app/simulated_port.h"
#include "sim/box.h"

namespace pellox::testing {

struct InProcessBox {
    explicit InProcessBox(sim::BoxSettings settings = {}) : box(settings) {}

    bool Open() { return port.Open(SimulatedPort::kDevice, Port::kBoxBitRate); }

    // Every byte the box took from the host since the last call, frames and noise alike.
    std::vector<uint8_t> Received() {
        std::vector<uint8_t> bytes;
        for (const sim::LogEntry& entry : box.LogSince(seen_)) {
            if (entry.fromHost) bytes.insert(bytes.end(), entry.bytes.begin(), entry.bytes.end());
        }
        seen_ = box.LogSize();
        return bytes;
    }

    sim::Box box;
    SimulatedPort port{box};

private:
    std::size_t seen_ = 0;
};

}  // namespace pellox::testing
