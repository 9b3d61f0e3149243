// A trace replayed as the tests replay it: the command its heading names, run in the test's
// process from tests/data against an in-process simulated box that answers as the box of the
// trace did (--simulate --replay), with a trace of its own whose last line tells how the
// replay ended.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/run_pellox.h"
#include "sim/replay.h"

namespace pellox::testing {

// The traces that CI replays: tests/data/traces/*.txt, in the order of their names.
std::vector<std::string> TraceFolder();

// A command line as a trace's heading shows it, in its words (single quotes as a shell
// takes them).
std::vector<std::string> SplitCommandLine(const std::string& line);

// The words of a replay of the command `line` (the heading's): without the program's name;
// without --simulate and the simulated box's settings, for the replaying box stands for the
// box; without the ID code options, whose value the trace hides and whose bytes it masks (a
// masked byte matches any); --trace `ownTrace` in place of the trace's own. A word that names
// no file from tests/data, but whose file name is beside the trace (`traceFolder`), is
// that file: a user's trace keeps its image beside it.
std::vector<std::string> ReplayArgs(const std::string& line, const std::string& traceFolder,
                                    const std::string& ownTrace);

struct Replayed {
    std::string problem;  // why it could not run; empty when it ran
    sim::RecordedRun recorded;
    PelloxRun run;
    std::optional<sim::TraceEnding> ending;  // the last line of the replay's own trace
    bool diverged = false;
    std::size_t framesLeft = 0;      // of the trace, never asked for
    std::vector<std::string> notes;  // the replaying box's
};

// Replays the trace at `path` with the words of ReplayArgs, which `edit` may change first.
Replayed Replay(const std::string& path,
                const std::function<void(std::vector<std::string>&)>& edit = {});

// How the replay ended unlike the trace's last line says (exit status, outcome, message),
// or where it went another way (a frame that differed, frames never asked for); empty when
// alike. A trace without a last line (its run killed) expects what a silent box gives: exit
// status 1, after the replay ran out of frames.
std::string Differences(const Replayed& replayed);

}  // namespace pellox::testing
