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

class Link;
class TraceFile;

namespace sim {
class FlashTarget;
class PtySimulator;
}  // namespace sim
struct InProcessSimulator;

// The simulated box of --simulate, held for the run; empty without it: on a pseudo-terminal
// (`onTerminal`, on Linux), or inside the process behind the in-process port (`inProcess`,
// on Windows and in the tests that run a whole program). Shared ownership, so that code
// which only holds one builds also where no pseudo-terminal can run.
struct SimulatedBox {
    std::shared_ptr<sim::PtySimulator> onTerminal;
    std::shared_ptr<InProcessSimulator> inProcess;
    // The target behind the box (null when a test brought a box of its own), and where its
    // flash goes at the end of the run (--flash-file; empty: nowhere).
    std::shared_ptr<sim::FlashTarget> target;
    std::string flashFile;

    explicit operator bool() const { return onTerminal || inProcess; }
    // The device to open: the terminal's path, or the in-process port's name.
    std::string Device() const;
    // True once the box replays a trace (--replay) and has come to where the user of the
    // recorded run stopped it: the program stops there as that user made it stop.
    bool ReplayAsksStop() const;
    // What the box had to say of its replay (a frame that differed from the trace, a trace
    // that ran out), in order; nothing without a replay.
    std::vector<std::string> ReplayNotes() const;
    // Writes the target's flash to the file of --flash-file, as the run ends; true when none
    // was given. False with `error` set when it cannot be written.
    bool SaveFlash(std::string& error) const;
};

struct PortOptions {
    std::vector<std::string> ports;  // --port DEVICE: tried first, in this order
    bool simulate = false;           // --simulate: a simulated box inside the program, first
    sim::SimOptions sim;             // its settings
    std::string trace;               // --trace FILE: every frame and byte of the run, as text
    // The command line as the trace's heading shows it (CommandLineForTrace); empty: the
    // program's name alone.
    std::string traceCommand;
    // A simulated box in the process that the caller made (a test that runs a whole
    // command): --simulate uses it instead of one made from the settings.
    std::shared_ptr<InProcessSimulator> inProcessBox;
};

// Takes argv[i] if it is --port, --simulate or a setting of the simulated box, advancing i
// past its value. Returns false when argv[i] is none of them (with `error` empty) or when
// its value is missing or wrong (with `error` set). `*simSetting` is set when the option
// was a setting of the simulated box, which is only good with --simulate (see
// SimulateMissing).
bool ParsePortOption(int argc, char** argv, int& i, PortOptions& options, std::string& error,
                     bool* simSetting = nullptr);
// Opens the trace that --trace names (nothing without it) and gives it to `link`, which
// hears every frame and byte of the run from then on; its heading names `program` (with its
// version, "pellox 0.1.0") and the command line of `options`. False with `error` set when the
// file cannot be written.
bool StartTrace(const PortOptions& options, const std::string& program, TraceFile& trace,
                Link& link, std::string& error);
// The command line `argv` as a trace's heading shows it: `program` for argv[0], each word
// quoted as a shell would need it, and the value of each option named in `secrets` (and of
// each secret setting of the simulated box) shown as **.
std::string CommandLineForTrace(const std::string& program, int argc, char** argv,
                                const std::vector<std::string>& secrets);
// Once the ports to try are known: names them in the trace, and times its lines on the clock
// of the simulated box in the process, when the run has one.
void TraceThePorts(TraceFile& trace, const std::optional<std::vector<std::string>>& ports,
                   const SimulatedBox& simulator);
// What --trace does, for the help of both programs.
inline constexpr const char* kTraceHelp =
    "write every frame sent and every byte received, with\n"
    "its time and step, to FILE as it happens (the ID code\n"
    "masked): run again with it when something fails with\n"
    "a real box, and attach the file";

// The refusal of a setting of the simulated box given without --simulate.
std::string SimulateMissing(const std::string& option);
// The help lines of --port, --trace and --simulate; `simHelp` names where the simulated
// box's settings are told ("newpellox --help-sim").
std::string PortOptionsHelp(const std::string& simHelp);
// The settings of the simulated box, under their own heading.
std::string SimulatedBoxHelp();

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
