// Command-line settings of the simulated box, shared by pellox-sim and the --simulate
// option of the front ends.
#pragma once

#include <string>
#include <vector>

#include "sim/box.h"

namespace pellox::sim {

class PtySimulator;

struct SimOptions {
    BoxSettings box;
    std::vector<Fault> faults;
    std::string link;
    bool quiet = false;
    bool help = false;
};

// Parses argv[1..]. Unknown options are errors.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error);
// Parses one option at argv[i] (advancing i past a value); false with an empty error
// when the option is not a simulator option.
bool ParseSimOption(int argc, char** argv, int& i, SimOptions& options, std::string& error);
// Adds the targets and faults of the options to a simulator that has not started.
void ApplyOptions(const SimOptions& options, PtySimulator& simulator);
std::string SimUsage();
std::string SimOptionsHelp();

}  // namespace pellox::sim
