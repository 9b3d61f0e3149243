#include "app/simulated_box.h"

namespace pellox {

namespace {
constexpr const char* kNoPseudoTerminal =
    "--simulate: the simulated box answers on a pseudo-terminal, which Windows does not "
    "have; it is not available here";
}  // namespace

std::optional<std::string> SimulatedBoxUnavailable() {
    return kNoPseudoTerminal;
}

std::optional<std::string> StartSimulatedBox(const sim::SimOptions&, SimulatedBox&,
                                             std::string& error) {
    error = kNoPseudoTerminal;
    return std::nullopt;
}

}  // namespace pellox
