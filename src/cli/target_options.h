// The target options of the commands that connect a target (info, erase, write): the
// wizard's choices given on the command line, checked by the wizard's own rules.
#pragma once

#include <string>

#include "cli/cli.h"
#include "session/wizard_choices.h"

namespace pellox::cli {

// Where the ID code came from. On the command line it is visible to every user of the
// machine (ps, /proc) and kept in shell histories; a file, standard input and the
// environment are not.
enum class IdCodeSource { None, CommandLine, File, Environment };

struct TargetOptions {
    WizardChoices choices;  // group RL78 unless --group says otherwise
    bool groupGiven = false;
    IdCodeSource idCodeSource = IdCodeSource::None;
};

// The environment variable that may hold the ID code of RX and RA targets.
inline constexpr const char* kIdCodeVariable = "PELLOX_ID_CODE";

// Adds the target options, in the order given on the command line:
//   -g, --group NAME|CODE  a command-line name of the table of target groups, or its code
//   --supply 5V|3V|off     the supply the box gives the target board
//   --mode sci|fine        --bit-rate N     --clock MHz
//   --id-code-file FILE    (the code as the file's first line; - reads standard input)
//   --id-code TEXT         --id-chars (the code is characters, not hexadecimal)  --forget-id
void AddTargetOptions(CLI::App& app, TargetOptions& options);

// After parsing: takes the ID code from PELLOX_ID_CODE for an RX or RA group when no option
// gave one, warns on standard error when it came on the command line, checks the simulator
// options, lets a simulated target follow --group when no --target was given, and runs the
// choices through the wizard's rules on a scratch session (its refusal messages are printed
// on standard error). Throws UsageError for bad usage (with an empty text when the wizard's
// message already said why).
void PrepareTargetOptions(TargetOptions& target, CommonOptions& common);

}  // namespace pellox::cli
