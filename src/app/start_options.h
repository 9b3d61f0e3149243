// The start-up options both front ends share: the serial devices to try first and the
// simulated box (with its settings) started inside the program. `pellox` and `newpellox`
// parse them here and build the list of ports to try from them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/options.h"

namespace pellox {

namespace sim {
class PtySimulator;
}

// The simulated box of --simulate, held for the run; empty without it. Shared ownership, so
// that code which only holds one builds also where no simulated box can run (Windows has
// no pseudo-terminals).
using SimulatedBox = std::shared_ptr<sim::PtySimulator>;

struct PortOptions {
    std::vector<std::string> ports;  // --port DEVICE: tried first, in this order
    bool simulate = false;           // --simulate: a simulated box inside the program, first
    sim::SimOptions sim;             // its settings
};

// Takes argv[i] if it is --port, --simulate or a setting of the simulated box, advancing i
// past its value. Returns false when argv[i] is none of them (with `error` empty) or when
// its value is missing or wrong, or it is --simulate where no simulated box can run (with
// `error` set). `*simSetting` is set when the option
// was a setting of the simulated box, which is only good with --simulate (see
// SimulateMissing).
bool ParsePortOption(int argc, char** argv, int& i, PortOptions& options, std::string& error,
                     bool* simSetting = nullptr);
// The refusal of a setting of the simulated box given without --simulate.
std::string SimulateMissing(const std::string& option);
// The help lines of --port, --simulate and the simulated box's settings.
std::string PortOptionsHelp();

// The ports to try, in order: the simulated box (started here and kept alive by
// `simulator`), the --port devices, then the machine's serial ports. nullopt when the
// machine lists no serial ports and nothing comes first, or when the simulated box could
// not start (then with `error` set).
std::optional<std::vector<std::string>> PortsToTry(const PortOptions& options,
                                                   SimulatedBox& simulator, std::string& error);

// The ports to try once more, later in the run (a box plugged in after the start): the
// simulated box that `simulator` holds, the --port devices, then the machine's ports as they
// are now.
std::optional<std::vector<std::string>> PortsToTryAgain(const PortOptions& options,
                                                        const SimulatedBox& simulator);

}  // namespace pellox
