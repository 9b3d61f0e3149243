#include "app/simulated_box.h"
#include "sim/pty_simulator.h"

namespace pellox {

std::optional<std::string> SimulatedBoxUnavailable() {
    return std::nullopt;
}

std::optional<std::string> StartSimulatedBox(const sim::SimOptions& options, SimulatedBox& box,
                                             std::string& error) {
    std::unique_ptr<sim::PtySimulator> started = sim::StartSimulator(options, error);
    if (!started) return std::nullopt;
    box.onTerminal = std::move(started);
    return box.onTerminal->DevicePath();
}

}  // namespace pellox
