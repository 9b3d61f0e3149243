#include "app/in_process_simulator.h"

#include "sim/target.h"

namespace pellox {

std::shared_ptr<InProcessSimulator> MakeInProcessSimulator(const sim::SimOptions& options) {
    auto simulator = std::make_shared<InProcessSimulator>(options.box);
    simulator->box.AddTarget(
        std::make_shared<sim::FlashTarget>(sim::MakeTargetConfig(options.target)));
    for (const sim::Fault& fault : options.faults) simulator->box.AddFault(fault);
    return simulator;
}

}  // namespace pellox
