/*
 * Builds a box on a pseudo-terminal, applies the settings before starting it, and moves it and its
 * target into `box` only once it runs, so a failed start leaves `box` unchanged.
 */
#include "app/simulated_box.h"
#include "sim/pty_simulator.h"

namespace pellox {

std::optional<std::string> StartSimulatedBox(const sim::SimOptions& options, SimulatedBox& box,
                                             std::string& error) {
    auto simulator = std::make_shared<sim::PtySimulator>(options.box);
    std::shared_ptr<sim::FlashTarget> target = sim::ApplyOptions(options, *simulator);
    if (!simulator->Start()) {
        error = "cannot start the simulated box (no pseudo-terminal)";
        return std::nullopt;
    }
    box.onTerminal = std::move(simulator);
    box.target = std::move(target);
    return box.onTerminal->DevicePath();
}

}  // namespace pellox
