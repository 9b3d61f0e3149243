/*
 * Turns the command line into the list of ports to try and the trace of the run. ParsePortOption
 * fills a PortOptions one argument at a time; PortsToTry then starts or adopts the simulated box,
 * keeps it in the caller's SimulatedBox and puts its device ahead of the --port devices.
 * StartTrace passes `traceCommand` on to the trace's heading, so that must be set before it runs.
 * TraceThePorts comes after both, as it needs the open trace and the box. The SimulatedBox methods
 * answer for whichever kind of box is held.
 */
#include "app/start_options.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/in_process_simulator.h"
#include "app/simulated_box.h"
#include "app/simulated_port.h"
#include "link/link.h"
#include "link/port_list.h"
#include "link/trace_file.h"
#include "sim/flash_file.h"
#include "sim/pty_simulator.h"

namespace pellox {

bool ParsePortOption(int argc, char** argv, int& i, PortOptions& options, std::string& error,
                     bool* simSetting) {
    if (simSetting) *simSetting = false;
    const std::string arg = argv[i];
    if (arg == "--port") {
        if (i + 1 >= argc) {
            error = "--port needs a device";
            return false;
        }
        options.ports.push_back(argv[++i]);
        return true;
    }
    if (arg == "--trace") {
        if (i + 1 >= argc) {
            error = "--trace needs a file";
            return false;
        }
        options.trace = argv[++i];
        return true;
    }
    if (arg == "--simulate") {
        options.simulate = true;
        return true;
    }
    if (sim::ParseSimOption(argc, argv, i, options.sim, error)) {
        if (simSetting) *simSetting = true;
        return true;
    }
    return false;
}

bool StartTrace(const PortOptions& options, const std::string& program, TraceFile& trace,
                Link& link, std::string& error) {
    if (options.trace.empty()) return true;
    if (!trace.Open(options.trace, {program, options.traceCommand}, error)) return false;
    // The link gets a pointer to the caller's trace, so the trace must live as long as the link
    // uses it.
    link.SetTrace(&trace);
    return true;
}

namespace {

// A word as a shell takes it back: as it is when it holds nothing the shell reads otherwise,
// else in single quotes (a quote in it written '\'').
std::string ShellWord(const std::string& word) {
    // An empty word does not count as plain: it has to appear as '' or it would vanish from the
    // line.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::strchr("_-./:=,+@%", c) != nullptr;
    });
    if (plain) return word;
    std::string quoted = "'";
    // Closes the quote, adds an escaped one and opens it again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string CommandLineForTrace(const std::string& program, int argc, char** argv,
                                const std::vector<std::string>& secrets) {
    std::vector<std::string> hidden = secrets;
    // The box's secret settings come from its own option table, so one newly marked secret there
    // is masked without a change here.
    for (const sim::SimOptionInfo& info : sim::SimOptionTable())
        if (info.secret) hidden.emplace_back(info.name);
    auto isSecret = [&hidden](const std::string& name) {
        return std::find(hidden.begin(), hidden.end(), name) != hidden.end();
    };
    std::string line = program;
    bool valueHidden = false;  // the word before named a secret option
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // The word after a secret option is masked whatever it looks like, even if it starts with
        // --. If --key is secret, `--key abc` gives `--key **` and `--key=abc` gives `--key=**`.
        if (valueHidden) {
            word = "**";
            valueHidden = false;
        } else if (const std::size_t equals = word.find('='); word.starts_with("--") &&
                                                              equals != std::string::npos &&
                                                              isSecret(word.substr(0, equals))) {
            word = word.substr(0, equals) + "=**";
        } else {
            valueHidden = isSecret(word);
        }
        // Masked words skip ShellWord, which would put them in quotes because of the asterisks.
        line += " " + (word == "**" || word.ends_with("=**") ? word : ShellWord(word));
    }
    return line;
}

void TraceThePorts(TraceFile& trace, const std::optional<std::vector<std::string>>& ports,
                   const SimulatedBox& simulator) {
    if (!trace.IsOpen()) return;
    if (simulator.inProcess) trace.SetClock(simulator.inProcess->port.Time());
    std::string list;
    for (const std::string& port : ports.value_or(std::vector<std::string>{}))
        list += (list.empty() ? "" : ", ") + port;
    trace.Note("ports tried, in order: " + (list.empty() ? std::string("none") : list));
}

std::string SimulateMissing(const std::string& option) {
    return option + " sets up the simulated box: use it with --simulate";
}

std::string PortOptionsHelp(const std::string& simHelp) {
    // The column where the help texts begin: each line break in `kTraceHelp` is followed by this
    // many spaces, so that its later lines stand under the first.
    constexpr std::size_t kHelpColumn = 23;
    std::string port =
        "  --port DEVICE        try this serial device first (may be given more than once)\n"
        "  --trace FILE         ";
    for (const char* c = kTraceHelp; *c; ++c) {
        port += *c;
        if (*c == '\n') port += std::string(kHelpColumn, ' ');
    }
    port += "\n";
    return port +
           "  --simulate           start a simulated box inside the program and try it first\n"
           "                       (its settings: " +
           simHelp + ")\n";
}

std::string SimulatedBoxHelp() {
    return "The simulated box's settings (with --simulate):\n" + sim::SimOptionsHelp();
}

bool SimulatedBox::ReplayAsksStop() const {
    if (inProcess) return inProcess->box.ReplayAsksStop();
    if (onTerminal) return onTerminal->WithBox([](sim::Box& box) { return box.ReplayAsksStop(); });
    return false;
}

std::vector<std::string> SimulatedBox::ReplayNotes() const {
    std::vector<sim::LogEntry> log;
    if (inProcess) {
        log = inProcess->box.Log();
    } else if (onTerminal) {
        // The log is taken out inside WithBox, and filtered below only after that call has
        // returned.
        log = onTerminal->WithBox([](sim::Box& box) { return box.Log(); });
    }
    std::vector<std::string> notes;
    for (const sim::LogEntry& entry : log)
        if (!entry.note.empty()) notes.push_back(entry.note);
    return notes;
}

std::string SimulatedBox::Device() const {
    if (onTerminal) return onTerminal->DevicePath();
    if (inProcess) return SimulatedPort::kDevice;
    return {};
}

bool SimulatedBox::SaveFlash(std::string& error) const {
    // Comes before the check of `target`: a box without one is an error only when a flash file was
    // asked for.
    if (flashFile.empty()) return true;
    if (!target) {
        error = "--flash-file: this simulated box has no target of its own to write";
        return false;
    }
    return sim::WriteFlashFile(*target, flashFile, error);
}

std::optional<std::vector<std::string>> PortsToTry(const PortOptions& options,
                                                   SimulatedBox& simulator, std::string& error) {
    std::vector<std::string> first;
    // A box the caller brought wins over one built from the settings; of `options.sim` only the
    // flash file's name is then used here.
    if (options.simulate && options.inProcessBox) {
        simulator.inProcess = options.inProcessBox;
        simulator.target = options.inProcessBox->target;
        first.push_back(SimulatedPort::kDevice);
    } else if (options.simulate) {
        auto device = StartSimulatedBox(options.sim, simulator, error);
        if (!device) return std::nullopt;
        first.push_back(*device);
    }
    // Set for a brought box as well, so that SaveFlash reports a missing target instead of
    // silently ignoring --flash-file.
    if (options.simulate) simulator.flashFile = options.sim.flashFile;
    first.insert(first.end(), options.ports.begin(), options.ports.end());
    return PortsAfter(first);
}

std::optional<std::vector<std::string>> PortsToTryAgain(const PortOptions& options,
                                                        const SimulatedBox& simulator) {
    std::vector<std::string> first;
    // Takes the box already held and starts none; without the check an empty holder would put an
    // empty device name first in the list.
    if (simulator) first.push_back(simulator.Device());
    first.insert(first.end(), options.ports.begin(), options.ports.end());
    return PortsAfter(first);
}

}  // namespace pellox
