// Starting the simulated box of --simulate, where the platform can run one: it answers on a
// pseudo-terminal, which POSIX systems have and Windows has not.
#pragma once

#include <optional>
#include <string>

#include "app/start_options.h"

namespace pellox {

// Why --simulate cannot be had on this platform; nullopt where it can.
std::optional<std::string> SimulatedBoxUnavailable();

// Starts the simulated box that `options` describe, holds it in `box`, and returns the
// device to open; nullopt with `error` set when it could not start.
std::optional<std::string> StartSimulatedBox(const sim::SimOptions& options, SimulatedBox& box,
                                             std::string& error);

}  // namespace pellox
