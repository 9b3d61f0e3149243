// Records the traces of tests/data/traces/ that the tests replay (tools/record-traces.sh runs
// it): each row a pellox command run in this process, with --trace, against the in-process
// simulated box that its settings describe, from tests/data so that the traces name their
// files relative to it. A row may have its user stop the run when the box takes a chosen
// frame (Ctrl+C, as SIGINT), or be cut short as the trace of a killed run is.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/in_process_simulator.h"
#include "cli/cli.h"
#include "sim/options.h"
#include "sim/target.h"

namespace {

using namespace pellox;

constexpr const char* kIdCode = "0123456789ABCDEF0123456789ABCDEF";

struct Recording {
    const char* name;
    std::vector<std::string> command;   // pellox's words up to --simulate
    std::vector<std::string> settings;  // the simulated box's
    // The user presses Ctrl+C when the box takes the `stopAt`-th frame with `stopCode`.
    uint8_t stopCode = 0;
    int stopAt = 0;
    // The run is killed in the middle of the `cutInPage`-th page's answer: the trace ends
    // there, in the middle of its line.
    int cutInPage = 0;
};

const std::vector<Recording>& Recordings() {
    static const std::vector<Recording> rows = {
        {"probe", {"probe"}, {}},
        {"probe-no-box", {"probe"}, {"--fault", "silent:00"}},
        {"info-rl78", {"info"}, {}},
        {"info-rx61x-refused-device",
         {"info", "--group", "rx61x"},
         {"--target", "rx61x", "--refused-device-first"}},
        {"erase-rl78", {"erase", "--blocks", "1,2"}, {}},
        {"erase-rl78g10",
         {"erase", "--group", "rl78g10", "--blocks", "0"},
         {"--target", "rl78g10"}},
        {"erase-rx1xx", {"erase", "--group", "rx1xx", "--blocks", "1,2"}, {"--target", "rx1xx"}},
        {"erase-rx61x", {"erase", "--group", "rx61x", "--blocks", "1,2"}, {"--target", "rx61x"}},
        {"erase-rx65x-json",
         {"erase", "--group", "rx65x", "--blocks", "1,2", "--json"},
         {"--target", "rx65x"}},
        {"erase-ra6", {"erase", "--group", "ra6", "--blocks", "1,2"}, {"--target", "ra6"}},
        {"write-rl78", {"write", "traces/small_rl78.mot"}, {}},
        {"write-rl78g10",
         {"write", "--group", "rl78g10", "traces/small_g10.mot"},
         {"--target", "rl78g10"}},
        {"write-rx1xx",
         {"write", "--group", "rx1xx", "traces/small_rx.mot"},
         {"--target", "rx1xx"}},
        {"write-rx61x",
         {"write", "--group", "rx61x", "traces/small_rx.mot"},
         {"--target", "rx61x"}},
        {"write-rx65x",
         {"write", "--group", "rx65x", "traces/small_rx.mot"},
         {"--target", "rx65x"}},
        {"write-ra6-id-code",
         {"write", "--group", "ra6", "--id-code", kIdCode, "traces/small_ra.mot"},
         {"--target", "ra6", "--target-id-code", kIdCode}},
        {"load-rl78", {"load", "traces/small_rl78.mot"}, {}},
        {"load-rx61x-id-code",
         {"load", "--group", "rx61x", "--clock", "12", "--id-code", kIdCode, "traces/small_rx.mot"},
         {"--target", "rx61x"}},
        {"firmware", {"firmware", "image/sample.bin"}, {}},
        // Failures, and replies that come in pieces or late.
        {"write-rl78-time-out",
         {"write", "traces/small_rl78.mot"},
         {"--fault", "silent:62", "--fault-after", "1"}},
        {"write-rx61x-wrong-status",
         {"write", "--group", "rx61x", "traces/small_rx.mot"},
         {"--target", "rx61x", "--fault", "status:10", "--fault-after", "1"}},
        {"write-rl78-stopped", {"write", "traces/small_rl78.mot"}, {}, 0x62, 2},
        // The signature in two pieces 20 ms apart (read as they come), every page's answer too
        // (each read once whole).
        {"write-rl78-split",
         {"write", "traces/small_rl78.mot"},
         {"--fault", "split:60", "--fault", "split:62"}},
        {"write-rl78-late",
         {"write", "traces/small_rl78.mot"},
         {"--fault", "delay:62", "--fault-pause", "30"}},
        // A stray byte before the second page's answer: the answer is read one byte off and
        // refused, and its last byte is left over for the Disconnect to drop.
        {"write-rl78-stray-left-over",
         {"write", "traces/small_rl78.mot"},
         {"--fault", "stray:62", "--fault-after", "1"}},
        {"write-rl78-killed", {"write", "traces/small_rl78.mot"}, {}, 0, 0, 2},
    };
    return rows;
}

// The target of the box, which asks the user to stop (SIGINT, as Ctrl+C) when it takes the
// chosen frame.
class StopAtFrame final : public sim::TargetModel {
public:
    StopAtFrame(std::shared_ptr<sim::FlashTarget> target, uint8_t code, int nth)
        : target_(std::move(target)), code_(code), left_(nth) {}
    std::optional<std::size_t> FrameLength(uint8_t code, uint16_t count) const override {
        return target_->FrameLength(code, count);
    }
    std::optional<sim::Bytes> Handle(const sim::Frame& frame) override {
        if (frame.code == code_ && --left_ == 0) std::raise(SIGINT);
        return target_->Handle(frame);
    }
    bool Connect(uint8_t group, uint8_t mode) override { return target_->Connect(group, mode); }
    int ReplyDelayMs(const sim::Frame& frame) const override {
        return target_->ReplyDelayMs(frame);
    }
    sim::Secret SecretOf(const sim::Frame& frame) const override {
        return target_->SecretOf(frame);
    }

private:
    std::shared_ptr<sim::FlashTarget> target_;
    uint8_t code_;
    int left_;
};

// Cuts the trace in the middle of the answer to the `page`-th page frame: after its first
// byte and half of the second.
bool CutInPage(const std::string& path, int page) {
    std::ifstream in(path);
    std::ostringstream kept;
    int pages = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t read = line.find("] < ");
        if (line.find("[Write page ") != std::string::npos && read != std::string::npos &&
            ++pages == page) {
            kept << line.substr(0, read + 4 + 4);  // "55 0"
            in.close();
            std::ofstream(path, std::ios::trunc) << kept.str();
            return true;
        }
        kept << line << "\n";
    }
    return false;
}

int Record(const Recording& row) {
    sim::SimOptions options;
    std::vector<std::string> words{"settings"};
    words.insert(words.end(), row.settings.begin(), row.settings.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    std::string error;
    if (!sim::ParseSimOptions(static_cast<int>(argv.size()), argv.data(), options, error)) {
        std::fprintf(stderr, "%s: %s\n", row.name, error.c_str());
        return 1;
    }
    auto simulator = MakeInProcessSimulator(options);
    if (row.stopAt > 0) {
        // The stopping target first: the connect frame picks the first one that serves.
        simulator = std::make_shared<InProcessSimulator>(options.box);
        simulator->target =
            std::make_shared<sim::FlashTarget>(sim::MakeTargetConfig(options.target));
        simulator->box.AddTarget(
            std::make_shared<StopAtFrame>(simulator->target, row.stopCode, row.stopAt));
    }
    const std::string trace = std::string("traces/") + row.name + ".txt";
    std::vector<std::string> command{"pellox"};
    command.insert(command.end(), row.command.begin(), row.command.end());
    command.push_back("--simulate");
    command.insert(command.end(), row.settings.begin(), row.settings.end());
    command.insert(command.end(), {"--trace", trace});
    std::vector<char*> args;
    for (std::string& word : command) args.push_back(word.data());
    args.push_back(nullptr);
    std::fprintf(stderr, "== %s\n", trace.c_str());
    const int status = cli::RunCommandLine(static_cast<int>(command.size()), args.data(),
                                           cli::CommandEnvironment{simulator});
    if (row.cutInPage > 0 && !CutInPage(trace, row.cutInPage)) {
        std::fprintf(stderr, "%s: no answer to page %d to cut\n", row.name, row.cutInPage);
        return 1;
    }
    std::fprintf(stderr, "== %s: exit status %d\n", trace.c_str(), status);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string data = argc > 1 ? argv[1] : PELLOX_TEST_DATA_DIR;
    if (::chdir(data.c_str()) != 0) {
        std::perror(data.c_str());
        return 1;
    }
    int failed = 0;
    for (const Recording& row : Recordings()) failed += Record(row);
    return failed == 0 ? 0 : 1;
}
