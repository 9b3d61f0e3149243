// pellox --trace FILE against a simulated box: the frames the trace says were sent are the
// frames the box received, the bytes it says were read are the bytes the box sent, each under
// its step, and the ID code appears nowhere. A run killed in the middle leaves its trace
// complete up to the moment it died. pellox-sim --replay of a trace answers the same run alike.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>

#include "sim/pty_simulator.h"
#include "sim/target.h"
#include "support/process.h"
#include "support/test_files.h"

namespace pellox::testing {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";
// The code as the trace would show its bytes.
constexpr const char* kCodeBytes = "01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF";

// One line of a trace: a frame sent or the bytes of one read, with its step. A byte shown
// as ** is -1.
struct TraceLine {
    double seconds = 0;
    std::string step;
    char direction = 0;
    std::vector<int> bytes;
};

struct Trace {
    std::string text;
    std::vector<TraceLine> lines;
    std::vector<TraceLine> Sent() const {
        std::vector<TraceLine> sent;
        for (const TraceLine& l : lines)
            if (l.direction == '>') sent.push_back(l);
        return sent;
    }
    Bytes Received() const {
        Bytes received;
        for (const TraceLine& l : lines)
            if (l.direction == '<')
                for (int b : l.bytes) received.push_back(static_cast<uint8_t>(b));
        return received;
    }
};

// Reads a trace; a line that is not a heading and not of the trace's form fails the test.
Trace ReadTrace(const std::string& path) {
    Trace trace;
    trace.text = testing::ReadFileText(path);
    std::istringstream lines(trace.text);
    const std::regex form(R"( *([0-9]+\.[0-9]{6}) \[([^\]]+)\] ([<>!]) ([0-9A-F* ]*?)(  \(.*\))?)");
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("#")) continue;
        std::smatch m;
        if (!std::regex_match(line, m, form)) {
            ADD_FAILURE() << "not a trace line: " << line;
            continue;
        }
        TraceLine t{std::stod(m[1]), m[2], m[3].str()[0], {}};
        std::istringstream bytes(m[4]);
        for (std::string b; bytes >> b;)
            t.bytes.push_back(b == "**" ? -1 : std::stoi(b, nullptr, 16));
        trace.lines.push_back(t);
    }
    return trace;
}

class TraceCliTest : public ::testing::Test {
protected:
    void Start(sim::TargetKind kind, sim::BoxSettings settings = {}) {
        simulator = std::make_unique<sim::PtySimulator>(settings);
        sim::TargetConfig config = sim::TargetConfig::Default(kind);
        for (std::size_t i = 0; i < config.idCode.size(); ++i)
            config.idCode[i] =
                static_cast<uint8_t>(std::stoi(std::string(kCode + 2 * i, 2), nullptr, 16));
        target = std::make_shared<sim::FlashTarget>(config);
        simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
        ASSERT_TRUE(simulator->Start());
    }
    void SetUp() override {
        const std::string stem =
            ::testing::TempDir() + "pellox_trace_" + std::to_string(::getpid());
        tracePath = stem + ".txt";
        codePath = stem + ".id";
        std::ofstream(codePath) << kCode << "\n";
    }
    void TearDown() override {
        std::remove(tracePath.c_str());
        std::remove(codePath.c_str());
    }
    std::vector<std::string> Args(std::vector<std::string> args) const {
        args.insert(args.end(), {"--port", simulator->DevicePath(), "--trace", tracePath});
        return args;
    }

    std::unique_ptr<sim::PtySimulator> simulator;
    std::shared_ptr<sim::FlashTarget> target;
    std::string tracePath;
    std::string codePath;
};

// For each kind of run: the trace's frames, byte for byte but for the ID code, are the
// box's frames in the same order; its reads add up to what the box sent; times never go
// back; the operation's own frames carry its step.
TEST_F(TraceCliTest, TheTraceHoldsWhatTheBoxSawUnderItsSteps) {
    struct Run {
        const char* name;
        sim::TargetKind kind;
        std::vector<std::string> args;
        uint8_t pageCode;      // the frame that carries the operation's pages
        const char* pageStep;  // how the steps of those frames begin
        bool carriesCode;      // some frame carries the ID code
    };
    const std::vector<Run> runs = {
        {"RL78 write",
         sim::TargetKind::RL78,
         {"write", PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot"},
         0x62,
         "Write page ",
         false},
        {"RA6 write",
         sim::TargetKind::RA6,
         {"write", "--group", "ra6", "--id-code-file", codePath,
          PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot"},
         0x97,
         "Write page ",
         true},
        {"RX61x load",
         sim::TargetKind::RX61x,
         {"load", "--group", "rx61x", "--clock", "12", "--id-code-file", codePath,
          PELLOX_TEST_DATA_DIR "/image/params.mot"},
         0x21,
         "Load ",
         true},
        {"firmware",
         sim::TargetKind::RL78,
         {"firmware", PELLOX_TEST_DATA_DIR "/image/sample.bin"},
         0x24,
         "Firmware update ",
         false},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        Start(run.kind);
        const ProcessResult r = RunProcess(PELLOX_CLI_PATH, Args(run.args), 60000);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_TRUE(simulator->WaitUntilQuiet(2000));
        const Trace trace = ReadTrace(tracePath);
        EXPECT_NE(trace.text.find("\n# command: pellox " + run.args[0] + " "), std::string::npos);
        // The last line: how the run ended.
        const std::size_t end = trace.text.rfind("\n# end: exit status 0, ");
        EXPECT_NE(end, std::string::npos);
        EXPECT_EQ(trace.text.find('\n', end + 1), trace.text.size() - 1);

        Bytes boxSent;
        std::vector<Bytes> boxGot;
        for (const sim::LogEntry& e : simulator->Log()) {
            if (e.fromHost)
                boxGot.push_back(e.bytes);
            else
                boxSent.insert(boxSent.end(), e.bytes.begin(), e.bytes.end());
        }
        const std::vector<TraceLine> sent = trace.Sent();
        ASSERT_EQ(sent.size(), boxGot.size());
        bool hidden = false;
        int pageFrames = 0;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            ASSERT_EQ(sent[i].bytes.size(), boxGot[i].size()) << "frame " << i;
            for (std::size_t j = 0; j < boxGot[i].size(); ++j) {
                if (sent[i].bytes[j] == -1)
                    hidden = true;
                else
                    EXPECT_EQ(sent[i].bytes[j], boxGot[i][j]) << "frame " << i << " byte " << j;
            }
            if (boxGot[i][1] == run.pageCode) {
                ++pageFrames;
                EXPECT_TRUE(sent[i].step.starts_with(run.pageStep)) << sent[i].step;
            }
        }
        EXPECT_GT(pageFrames, 0);
        EXPECT_EQ(trace.Received(), boxSent);
        EXPECT_EQ(hidden, run.carriesCode);
        EXPECT_EQ(trace.text.find(kCodeBytes), std::string::npos);
        for (std::size_t i = 1; i < trace.lines.size(); ++i)
            EXPECT_GE(trace.lines[i].seconds, trace.lines[i - 1].seconds);
        ASSERT_FALSE(trace.lines.empty());
        EXPECT_EQ(trace.lines.front().step.rfind("probe ", 0), 0u);
    }
}

// A Write traced against the simulated box, then the same Write against pellox-sim --replay of
// its trace: it ends alike (the same last line), asks for every frame of the trace, and its
// own trace holds the same frames.
TEST_F(TraceCliTest, AWriteReplayedByPelloxSimEndsAlike) {
    Start(sim::TargetKind::RL78);
    const std::vector<std::string> write = {"write", PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot"};
    const ProcessResult recorded = RunProcess(PELLOX_CLI_PATH, Args(write), 60000);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    const Trace original = ReadTrace(tracePath);
    simulator->Stop();

    const std::string replayed = tracePath + ".replayed";
    std::string device;
    {
        BackgroundProcess replay(PELLOX_SIM_PATH, {"--replay", tracePath});
        ASSERT_TRUE(replay.Started());
        device = replay.ReadLine();
        ASSERT_EQ(device.rfind("/dev/", 0), 0u) << device;
        std::vector<std::string> args = write;
        args.insert(args.end(), {"--port", device, "--trace", replayed});
        const ProcessResult again = RunProcess(PELLOX_CLI_PATH, args, 60000);
        EXPECT_EQ(again.exitCode, 0) << again.err;
    }
    const Trace copy = ReadTrace(replayed);
    std::remove(replayed.c_str());
    const auto lastLine = [](const std::string& text) {
        return text.substr(text.rfind('\n', text.size() - 2) + 1);
    };
    EXPECT_EQ(lastLine(copy.text), lastLine(original.text));
    const std::vector<TraceLine> sent = original.Sent(), sentAgain = copy.Sent();
    ASSERT_EQ(sentAgain.size(), sent.size()) << "the replay's trace:\n"
                                             << copy.text << "the recorded one:\n"
                                             << original.text;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sentAgain[i].bytes, sent[i].bytes) << "frame " << i;
        EXPECT_EQ(sentAgain[i].step.substr(0, 6) == "probe ",
                  sent[i].step.substr(0, 6) == "probe ");
    }
    EXPECT_EQ(copy.Received(), original.Received());
}

// Killed without warning in the middle of a Write, pellox leaves a trace that holds every
// frame the box had received by then, whole lines only.
TEST_F(TraceCliTest, AKilledRunLeavesItsTraceUpToTheEnd) {
    sim::BoxSettings settings;
    settings.pacedBitRate = 1000000;  // the run lasts long enough to be killed in the middle
    Start(sim::TargetKind::RL78, settings);
    std::atomic<int> pid{0};
    std::atomic<int> pages{0};
    simulator->SetLogListener([&](const sim::LogEntry& e) {
        if (e.fromHost && e.bytes.size() > 1 && e.bytes[1] == 0x62 && ++pages == 5 && pid > 0)
            ::kill(pid, SIGKILL);
    });
    ProcessInput input;
    input.started = [&pid](int started) { pid = started; };
    const ProcessResult r =
        RunProcess(PELLOX_CLI_PATH, Args({"write", PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot"}),
                   input, 60000);
    simulator->SetLogListener(nullptr);
    ASSERT_GE(pages, 5) << "never got that far: " << r.err;
    EXPECT_NE(r.exitCode, 0);

    const Trace trace = ReadTrace(tracePath);
    ASSERT_TRUE(trace.text.ends_with("\n"));
    std::vector<Bytes> boxGot;
    for (const sim::LogEntry& e : simulator->Log())
        if (e.fromHost) boxGot.push_back(e.bytes);
    const std::vector<TraceLine> sent = trace.Sent();
    // Each frame is traced before it is written: at most one traced frame never arrived.
    ASSERT_GE(sent.size(), boxGot.size());
    EXPECT_LE(sent.size(), boxGot.size() + 1);
    for (std::size_t i = 0; i < boxGot.size(); ++i) {
        EXPECT_EQ(Bytes(sent[i].bytes.begin(), sent[i].bytes.end()), boxGot[i]) << "frame " << i;
    }
}

}  // namespace
}  // namespace pellox::testing
