#include "app/in_process_simulator.h"

namespace pellox {

std::shared_ptr<InProcessSimulator> MakeInProcessSimulator(const sim::SimOptions& options) {
    auto simulator = std::make_shared<InProcessSimulator>(options.box);
    simulator->target = std::make_shared<sim::FlashTarget>(sim::MakeTargetConfig(options.target));
    simulator->box.AddTarget(simulator->target);
    for (const sim::Fault& fault : options.faults) simulator->box.AddFault(fault);
    // On the port's own clock a piece arrives exactly when it is due: no lead.
    if (options.replay) simulator->box.Replay(options.replay, sim::ReplayPaceOf(options, false));
    return simulator;
}

}  // namespace pellox
