#include "app/in_process_simulator.h"
#include "app/simulated_box.h"

namespace pellox {

// Windows has no pseudo-terminal: the box answers inside the program, behind the port that
// the session opens by the device name SimulatedPort::kDevice.
std::optional<std::string> StartSimulatedBox(const sim::SimOptions& options, SimulatedBox& box,
                                             std::string&) {
    box.inProcess = MakeInProcessSimulator(options);
    box.target = box.inProcess->target;
    return std::string(SimulatedPort::kDevice);
}

}  // namespace pellox
