// A simulated box inside the process, behind the in-process port (app/simulated_port.h): the
// box of --simulate where there are no pseudo-terminals, and the box a test hands the
// programs to run them whole without one.
#pragma once

#include <memory>
#include <string>

#include "app/simulated_port.h"
#include "sim/box.h"
#include "sim/options.h"
#include "sim/target.h"

namespace pellox {

struct InProcessSimulator {
    explicit InProcessSimulator(sim::BoxSettings settings = {}) : box(settings) {}
    InProcessSimulator(const InProcessSimulator&) = delete;
    InProcessSimulator& operator=(const InProcessSimulator&) = delete;

    sim::Box box;
    SimulatedPort port{box};
    // The target that MakeInProcessSimulator put on the box; null when the maker added its
    // own.
    std::shared_ptr<sim::FlashTarget> target;
};

// The box that the settings of --simulate describe (its settings, target and faults).
std::shared_ptr<InProcessSimulator> MakeInProcessSimulator(const sim::SimOptions& options);

}  // namespace pellox
