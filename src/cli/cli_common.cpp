#include <CLI/CLI.hpp>
#include <cstdio>

#include "cli/cli.h"
#include "cli/run_record.h"
#include "sim/options.h"

namespace pellox::cli {

namespace {
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}

// One setting of the simulated box, taken by the simulator's own rules.
void ApplySimSetting(CommonOptions& options, const std::string& name, const std::string& value) {
    std::string error;
    if (!sim::ApplySimOption(name, value, options.sim, error)) {
        throw CLI::ValidationError(error.empty() ? "bad " + name : error);
    }
    options.simSettings.push_back(name);
}
}  // namespace

Registrar::Registrar(const Command& command) {
    Registry().push_back(command);
}
const std::vector<Command>& Commands() {
    return Registry();
}

void AddCommonOptions(CLI::App& app, CommonOptions& options, const CommandEnvironment& env,
                      bool withJson, bool withTrace) {
    options.inProcessBox = env.simulatedBox;
    options.record = env.record;
    if (env.record) options.traceCommand = env.record->Command();
    if (withJson) app.add_flag("-j,--json", options.json, "print the result as one JSON object");
    // One device a --port: a list option would otherwise take the image file after it too.
    app.add_option("-p,--port", options.ports,
                   "try this serial device first (may be given more\nthan once)")
        ->type_name("DEVICE")
        ->allow_extra_args(false)
        ->group(kConnectionGroup);
    app.add_flag_callback(
           "-s,--simulate", [&options] { options.simulate = true; },
           "start a simulated box inside the program and try\n"
           "it first (its settings: pellox help simulate)")
        ->group(kConnectionGroup);
    if (withTrace) {
        app.add_option("--trace", options.trace, kTraceHelp)
            ->type_name("FILE")
            ->group(kConnectionGroup);
    }
    // Taken in the order given: --fault-pause, --fault-after and --fault-status set up the
    // --fault before them.
    for (const sim::SimOptionInfo& info : sim::SimOptionTable()) {
        const std::string name = info.name;
        CLI::Option* option =
            info.value
                ? app.add_option_function<std::string>(
                         name,
                         [&options, name](const std::string& value) {
                             ApplySimSetting(options, name, value);
                         },
                         info.help)
                      ->type_name(info.value)
                : app.add_flag_callback(
                      name, [&options, name] { ApplySimSetting(options, name, {}); }, info.help);
        // Taken by every command, told once (pellox help simulate) so that a command's
        // help fits a terminal.
        option->trigger_on_parse()->group("");
    }
}

void CheckCommonOptions(const CommonOptions& options) {
    if (!options.simulate && !options.simSettings.empty()) {
        throw UsageError(SimulateMissing(options.simSettings.front()));
    }
}

}  // namespace pellox::cli
