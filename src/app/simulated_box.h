// Starting the simulated box of --simulate: on a pseudo-terminal where the platform has
// them (POSIX), inside the program behind the in-process port where it has not (Windows).
#pragma once

#include <optional>
#include <string>

#include "app/start_options.h"

namespace pellox {

// Starts the simulated box that `options` describe, holds it (and its target) in `box`, and
// returns the device to open; nullopt with `error` set when it could not start.
std::optional<std::string> StartSimulatedBox(const sim::SimOptions& options, SimulatedBox& box,
                                             std::string& error);

}  // namespace pellox
