// Ctrl+C during a command, as a user presses it: pellox runs against a simulated box paced at
// the wire's speed, and the test sends SIGINT when the box has taken a frame chosen at
// random (the seed is in the trace). The command finishes the exchange in flight, takes the
// target out of boot mode where it had one, says how far it got, and ends with 130; the
// next Connect works.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <regex>

#include "sim/box_store.h"
#include "sim/pty_simulator.h"
#include "sim/target.h"
#include "support/process.h"
#include "support/srecord_text.h"

namespace pellox::testing {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kSupplyOff{0xAA, 0x30, 0x01, 0x00, 0x00};

class StopCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::BoxSettings settings;
        settings.pacedBitRate = 1000000;  // a frame's reply no sooner than the wire allows
        simulator = std::make_unique<sim::PtySimulator>(settings);
        target =
            std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
        simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
        ASSERT_TRUE(simulator->Start());
        seed = std::random_device{}();
    }
    void TearDown() override {
        simulator->SetLogListener(nullptr);
        for (const std::string& path : files) std::remove(path.c_str());
    }

    // Runs pellox with `args` against the box and sends it SIGINT once the box has received
    // the `nth` frame with `code` (counted from 1).
    ProcessResult RunStopped(std::vector<std::string> args, uint8_t code, int nth) {
        std::atomic<int> pid{0};
        std::atomic<int> seen{0};
        std::atomic<bool> sent{false};
        simulator->ClearLog();
        simulator->SetLogListener([&](const sim::LogEntry& entry) {
            if (!entry.fromHost || entry.bytes.size() < 2 || entry.bytes[1] != code) return;
            if (++seen == nth && pid > 0 && !sent.exchange(true)) ::kill(pid, SIGINT);
        });
        args.insert(args.end(), {"--port", simulator->DevicePath()});
        ProcessInput input;
        input.started = [&pid](int started) { pid = started; };
        ProcessResult result = RunProcess(PELLOX_CLI_PATH, args, input, 60000);
        simulator->SetLogListener(nullptr);
        EXPECT_TRUE(sent) << "the " << nth << "th frame " << int(code) << " never came";
        return result;
    }
    // How far the message says the job got: N of "stopped after N of M".
    static std::pair<int, int> StoppedAt(const std::string& text) {
        std::smatch m;
        if (!std::regex_search(text, m, std::regex("stopped after ([0-9]+) of ([0-9]+)")))
            return {-1, -1};
        return {std::stoi(m[1]), std::stoi(m[2])};
    }
    int Random(int low, int high) {
        std::mt19937 generator(seed);
        return std::uniform_int_distribution<int>(low, high)(generator);
    }
    std::string File(const std::string& name, const std::string& content) {
        std::string path = ::testing::TempDir() + "pellox_stop_" + std::to_string(seed) + name;
        std::ofstream(path, std::ios::binary) << content;
        files.push_back(path);
        return path;
    }
    Bytes LastFrame() const { return simulator->FramesReceived().back().bytes; }
    // The next Connect finds the box and the target as they should be.
    void ExpectTheNextConnectWorks() {
        ProcessResult info =
            RunProcess(PELLOX_CLI_PATH, {"info", "--port", simulator->DevicePath()}, 30000);
        EXPECT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find("MCU Type: RL78"), std::string::npos) << info.out;
    }

    std::unique_ptr<sim::PtySimulator> simulator;
    std::shared_ptr<sim::FlashTarget> target;
    unsigned seed = 0;
    std::vector<std::string> files;
};

// Erase and Write: after the step in flight the target is disconnected, the blocks or pages
// acknowledged are those the message names, and nothing after them was touched.
TEST_F(StopCliTest, EraseAndWriteStopAfterTheStepInFlightAndDisconnect) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const Bytes data = Pattern(256 * 1024, 3);  // 1024 pages from address 0
    const std::string image = File("image.mot", SRecords(0, data));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        uint8_t code;
        int steps;
        const char* consequence;
    } cases[] = {
        {"erase", {"erase", "--all"}, 0x61, 260, "the blocks after them were not erased."},
        {"write", {"write", image}, 0x62, 1024, "the target's flash is incomplete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int nth = Random(1, c.steps / 2);
        SCOPED_TRACE(::testing::Message() << "SIGINT at frame " << nth);
        const ProcessResult r = RunStopped(c.args, c.code, nth);
        EXPECT_EQ(r.exitCode, 130) << r.err;
        const auto [done, total] = StoppedAt(r.err);
        EXPECT_EQ(total, c.steps) << r.err;
        // The frame that carried the signal was answered; a few more may have gone out
        // before the signal was seen, never all.
        EXPECT_GE(done, nth) << r.err;
        EXPECT_LT(done, c.steps) << r.err;
        EXPECT_NE(r.err.find(c.consequence), std::string::npos) << r.err;
        EXPECT_EQ(LastFrame(), kSupplyOff);
        const auto frames = simulator->FramesReceived();
        const auto sent = std::count_if(frames.begin(), frames.end(),
                                        [&](const sim::Frame& f) { return f.code == c.code; });
        EXPECT_EQ(sent, done) << "the message names every step the box took";
        if (std::string(c.name) == "write") {
            // The pages acknowledged hold the file; the page after them is still blank.
            EXPECT_EQ(target->ReadFlash(0, done * 256u),
                      Bytes(data.begin(), data.begin() + done * 256));
            EXPECT_EQ(target->ReadFlash(done * 256u, 256), Bytes(256, 0xFF));
        }
        ExpectTheNextConnectWorks();
    }
}

// Load and the firmware update: no target to take out of boot mode; the store is left
// without its closing command, so the box holds no finished transfer.
TEST_F(StopCliTest, LoadAndFirmwareStopAfterTheRecordInFlight) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const std::string image = File("image.mot", SRecords(0xFFF00000, Pattern(64 * 1024, 5)));
    const std::string firmware = File("fw.bin", std::string(96 * 1024, '\x5A'));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        uint8_t code;
        int records;  // page records, after the ones that describe the transfer
        int before;   // records before the first page record (title, target, parameters, page list)
        uint8_t closing;
    } cases[] = {
        {"load", {"load", image}, 0x21, 256, 7, 0x22},
        {"firmware", {"firmware", firmware}, 0x24, 384, 1, 0x25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int page = Random(1, c.records / 2);
        SCOPED_TRACE(::testing::Message() << "SIGINT at page " << page);
        const ProcessResult r = RunStopped(c.args, c.code, c.before + page);
        EXPECT_EQ(r.exitCode, 130) << r.err;
        const auto [done, total] = StoppedAt(r.err);
        EXPECT_EQ(total, c.records) << r.err;
        EXPECT_GE(done, page) << r.err;
        EXPECT_LT(done, c.records) << r.err;
        const auto frames = simulator->FramesReceived();
        EXPECT_TRUE(std::none_of(frames.begin(), frames.end(),
                                 [&](const sim::Frame& f) { return f.code == c.closing; }));
        ExpectTheNextConnectWorks();
    }
}

// Connect: the exchange in flight ends, the supply goes off, and nothing else is sent.
TEST_F(StopCliTest, ConnectStopsAndSwitchesTheSupplyOff) {
    const ProcessResult r = RunStopped({"info"}, 0x01, 1);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("Connect stopped: the target's supply was switched off."),
              std::string::npos)
        << r.err;
    const auto frames = simulator->FramesReceived();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.back().bytes, kSupplyOff);
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(),
                             [](const sim::Frame& f) { return f.code == 0x60; }));
    ExpectTheNextConnectWorks();
}

// --json says the same, with "stopped":true.
TEST_F(StopCliTest, JsonReportsTheStop) {
    const std::string image = File("image.mot", SRecords(0, Pattern(64 * 1024, 7)));
    const ProcessResult r = RunStopped({"write", image, "--json"}, 0x62, 10);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.out.find("\"ok\":false,\"message\":\"Write stopped after "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"stopped\":true"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace pellox::testing
