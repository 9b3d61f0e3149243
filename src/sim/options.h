// Command-line settings of the simulated box, shared by pellox-sim and the --simulate
// option of the front ends.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/box.h"
#include "sim/replay.h"
#include "sim/target.h"
#include "sim/target_options.h"

namespace pellox::sim {

class PtySimulator;

struct SimOptions {
    BoxSettings box;
    SimTargetOptions target;
    std::vector<Fault> faults;
    std::string flashFile;  // --flash-file: the target's flash is written there at the end
    // --replay TRACE: the box answers as the box of the trace did (read when the option is
    // given); --replay-speed scales its delays.
    std::shared_ptr<const RecordedRun> replay;
    std::optional<double> replaySpeed;
    std::string link;
    bool quiet = false;
    bool help = false;
};

// Parses argv[1..] (with CLI11): the table's settings, --link PATH, --quiet and --help.
// Unknown options are errors.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error);
// Parses one option at argv[i] (advancing i past a value); false with an empty error
// when the option is not a simulator option.
bool ParseSimOption(int argc, char** argv, int& i, SimOptions& options, std::string& error);
// Applies the setting `name` (one of SimOptionTable) with its value (empty for a switch);
// false with `error` set when the value is wrong, or with `error` empty for an unknown name.
bool ApplySimOption(const std::string& name, const std::string& value, SimOptions& options,
                    std::string& error);
// Checks the target options against each other (sizes that the chosen kind can report).
bool CheckSimOptions(const SimOptions& options, std::string& error);
// How the box keeps the delays of a replay (--replay-speed); `firstPieceAtOnce` on the
// machine's clock (ReplayPace).
ReplayPace ReplayPaceOf(const SimOptions& options, bool firstPieceAtOnce);
// The description of the simulated target that the options ask for.
TargetConfig MakeTargetConfig(const SimTargetOptions& options);
// Adds the target and the faults of the options to a simulator on a pseudo-terminal that
// has not started (built where there are pseudo-terminals, not on Windows). Returns the
// target, so that a caller can look at its flash.
std::shared_ptr<FlashTarget> ApplyOptions(const SimOptions& options, PtySimulator& simulator);
std::string SimUsage();
std::string SimOptionsHelp();

// One setting as it is given: its name (for messages), its value (empty for a switch), the
// options it sets and the error it reports.
struct SimSetting {
    const std::string& name;
    const std::string& value;
    SimOptions& options;
    std::string& error;
    // The value as a number within lo..hi (0x for hexadecimal); false with the error set.
    bool Number(long long& out, long long lo, long long hi) const;
    // The fault the setting refines: the last --fault; null with the error set when none came.
    Fault* LastFault() const;
    bool Fail(std::string text) const;
};

// One setting of the simulated box on a command line: its name, the name of its value
// (null for a switch), its help, lines parted by '\n', and what it does to the options.
// `secret` marks a value that no trace may show (the target's ID code).
struct SimOptionInfo {
    const char* name;
    const char* value;
    const char* help;
    bool (*apply)(const SimSetting& setting);
    bool secret = false;
};
const std::vector<SimOptionInfo>& SimOptionTable();

}  // namespace pellox::sim
