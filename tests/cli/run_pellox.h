// The pellox command line run inside the test's process, as the program runs it, against a
// simulated box the test holds: what it printed on standard output and standard error, and
// its exit status.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/in_process_simulator.h"

namespace pellox::testing {

struct PelloxRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `pellox ARGS...`; --simulate then means `simulator`.
PelloxRun RunPellox(const std::vector<std::string>& args,
                    const std::shared_ptr<InProcessSimulator>& simulator);

}  // namespace pellox::testing
