/*
 * Runs a recorded trace's command again in the test's process, against a simulated box that
 * answers from the recording, and words what came out differently. Replay reads the trace, has
 * ReplayArgs rewrite the command, runs it and gathers the results into a Replayed; Differences
 * turns that into text. ReplayArgs and the run each move the working folder to the test data and
 * back, so a relative file name means the same file in both. That folder belongs to the whole
 * process, so replays must not run on parallel threads.
 */
#include "cli/trace_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/in_process_simulator.h"
#include "sim/options.h"

namespace pellox::testing {

namespace fs = std::filesystem;

namespace {

// The simulated box's settings: the name, and whether a value follows it.
std::optional<bool> SimSetting(const std::string& word) {
    // nullopt means the word is no setting at all, false a setting that stands alone; callers must
    // test for a value before they read it.
    for (const sim::SimOptionInfo& info : sim::SimOptionTable())
        if (word == info.name) return info.value != nullptr;
    return std::nullopt;
}

// The working folder for the length of a replay: tests/data, which the seeded traces name
// their files from.
class InDataFolder {
public:
    // The initializer reads the old folder before the body changes it; the other way round there
    // would be nothing to go back to.
    InDataFolder() : before_(fs::current_path()) { fs::current_path(PELLOX_TEST_DATA_DIR); }
    ~InDataFolder() { fs::current_path(before_); }

private:
    fs::path before_;
};

}  // namespace

std::vector<std::string> TraceFolder() {
    std::vector<std::string> traces;
    for (const auto& entry : fs::directory_iterator(PELLOX_TEST_DATA_DIR "/traces"))
        if (entry.path().extension() == ".txt") traces.push_back(entry.path().string());
    // directory_iterator gives its entries in no set order, so the order of the names has to be
    // made here.
    std::sort(traces.begin(), traces.end());
    return traces;
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // inWord is kept apart from word being empty, so that '' still counts as a word, an empty one.
    bool inWord = false, quoted = false, escaped = false;
    for (char c : line) {
        if (escaped) {
            word += c;
            escaped = false;
        } else if (quoted) {
            if (c == '\'')
                quoted = false;
            else
                word += c;
        } else if (c == '\'') {
            quoted = inWord = true;
        } else if (c == '\\') {
            escaped = inWord = true;
        } else if (c == ' ') {
            // In a run of spaces only the first ends a word; the others find inWord false and add
            // nothing.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no space after it to push it.
    if (inWord) words.push_back(word);
    return words;
}

std::vector<std::string> ReplayArgs(const std::string& line, const std::string& traceFolder,
                                    const std::string& ownTrace) {
    const std::vector<std::string> words = SplitCommandLine(line);
    const std::vector<std::string> idCode = {"--id-code", "--id-code-file"};
    std::vector<std::string> args;
    // Must stand before the loop: the exists() checks below resolve relative names, a relative
    // traceFolder too, from the test data.
    const InDataFolder data;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::string name = word.substr(0, word.find('='));
        // Without '=' find gives npos and name is the whole word, so a shorter name means the
        // value is joined: --trace=x gives --trace and true.
        const bool joined = name.size() < word.size();
        if (word == "--simulate" || word == "-s" || word == "--id-chars") continue;
        if (const auto takesValue = SimSetting(name)) {
            // A separate value is the next word and has to go with its option, or it would stay
            // behind as a stray argument.
            if (*takesValue && !joined) ++i;
            continue;
        }
        if (name == "--trace" || std::find(idCode.begin(), idCode.end(), name) != idCode.end()) {
            if (!joined) ++i;
            continue;
        }
        const fs::path beside = fs::path(traceFolder) / fs::path(word).filename();
        if (!word.starts_with("-") && !fs::exists(word) && fs::exists(beside)) {
            args.push_back(beside.string());
        } else {
            args.push_back(word);
        }
    }
    args.insert(args.end(), {"--simulate", "--trace", ownTrace});
    return args;
}

Replayed Replay(const std::string& path,
                const std::function<void(std::vector<std::string>&)>& edit) {
    Replayed r;
    std::string error;
    if (!sim::ReadRecordedRunFile(path, r.recorded, error)) {
        r.problem = error;
        return r;
    }
    // The space belongs to the test: a command that begins with pellox-sim is refused.
    if (r.recorded.command.rfind("pellox ", 0) != 0) {
        r.problem = "the trace names no pellox command: '" + r.recorded.command + "'";
        return r;
    }
    const std::string own =
        ::testing::TempDir() + "pellox_replay_of_" + fs::path(path).filename().string();
    std::vector<std::string> args =
        ReplayArgs(r.recorded.command, fs::path(path).parent_path().string(), own);
    // Runs after the rewriting, so it sees the closing --simulate and --trace words too.
    if (edit) edit(args);
    sim::SimOptions options;
    options.replay = std::make_shared<const sim::RecordedRun>(r.recorded);
    auto simulator = MakeInProcessSimulator(options);
    {
        // The inner block ends the stay in the data folder as soon as the run is over.
        const InDataFolder data;
        r.run = RunPellox(args, simulator);
    }
    sim::RecordedRun replay;
    // An unreadable trace leaves ending unset and problem empty; Differences then reports the
    // missing last line.
    if (sim::ReadRecordedRunFile(own, replay, error)) r.ending = replay.ending;
    std::remove(own.c_str());
    const sim::Replayer* replayer = simulator->box.Replaying();
    r.diverged = replayer->Diverged();
    r.framesLeft = replayer->FramesLeft();
    for (const sim::LogEntry& e : simulator->box.Log())
        if (!e.note.empty()) r.notes.push_back(e.note);
    return r;
}

std::string Differences(const Replayed& r) {
    if (!r.problem.empty()) return r.problem;
    std::string differences;
    auto differ = [&differences](const std::string& what) { differences += what + "\n"; };
    // back() needs at least one note whenever the replay diverged.
    if (r.diverged) differ("the replay went another way: " + r.notes.back());
    if (!r.ending) differ("the replay's trace has no last line");
    if (r.recorded.ending) {
        const sim::TraceEnding& want = *r.recorded.ending;
        if (r.framesLeft > 0)
            differ(std::to_string(r.framesLeft) + " frames of the trace were never asked for");
        if (r.run.exitCode != want.exitStatus)
            differ("exit status " + std::to_string(r.run.exitCode) + ", the trace says " +
                   std::to_string(want.exitStatus));
        if (r.ending && r.ending->outcome != want.outcome)
            differ("outcome " + r.ending->outcome + ", the trace says " + want.outcome);
        if (r.ending && r.ending->message != want.message)
            differ("message '" + r.ending->message + "', the trace says '" + want.message + "'");
    } else {
        // A run killed in the middle: the replay runs out of frames there, and the program
        // fails as against a box gone silent.
        if (r.framesLeft > 0 || r.notes.empty())
            differ("the replay did not run out of frames where the trace ends");
        if (r.run.exitCode != 1)
            differ("exit status " + std::to_string(r.run.exitCode) + ", a silent box's would be 1");
    }
    // The program's error output is added only to a difference found, so that an empty result
    // still means alike.
    if (!differences.empty()) differences += r.run.err;
    return differences;
}

}  // namespace pellox::testing
