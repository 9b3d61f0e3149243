#include "app/in_process_simulator.h"

namespace pellox {

std::shared_ptr<InProcessSimulator> MakeInProcessSimulator(const sim::SimOptions& options) {
    auto simulator = std::make_shared<InProcessSimulator>(options.box);
    simulator->target = std::make_shared<sim::FlashTarget>(sim::MakeTargetConfig(options.target));
    simulator->box.AddTarget(simulator->target);
    for (const sim::Fault& fault : options.faults) simulator->box.AddFault(fault);
    return simulator;
}

}  // namespace pellox
