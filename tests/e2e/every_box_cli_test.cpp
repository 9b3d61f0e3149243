// pellox --every-box against three simulated boxes on pseudo-terminals, as a production bench
// runs it: each box its own session and job, a failing box disturbing no other, one JSON line
// a box in the production log, and Ctrl+C leaving every target disconnected.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "sim/pty_simulator.h"
#include "sim/target.h"
#include "support/false_success.h"
#include "support/process.h"
#include "support/srecord_text.h"
#include "support/test_files.h"

namespace pellox::testing {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kAddress = 0x1F000;  // RL78 code flash, across a block boundary

struct SimBox {
    std::unique_ptr<sim::PtySimulator> simulator;
    std::shared_ptr<sim::FlashTarget> target;
};

class EveryBoxCliTest : public ::testing::Test {
protected:
    // Room for every box up front: a reference AddBox gave stays good.
    EveryBoxCliTest() { boxes.reserve(8); }

    // A box paced at the wire's speed with an RL78 target, and `fault` on its page frames.
    SimBox& AddBox(std::optional<sim::Fault> fault = std::nullopt) {
        sim::BoxSettings settings;
        settings.pacedBitRate = 1000000;
        SimBox box;
        box.simulator = std::make_unique<sim::PtySimulator>(settings);
        box.target =
            std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
        box.simulator->WithBox([&](sim::Box& b) {
            b.AddTarget(box.target);
            if (fault) b.AddFault(*fault);
        });
        EXPECT_TRUE(box.simulator->Start());
        boxes.push_back(std::move(box));
        return boxes.back();
    }
    std::vector<std::string> Ports() const {
        std::vector<std::string> args;
        for (const SimBox& b : boxes)
            args.insert(args.end(), {"--port", b.simulator->DevicePath()});
        return args;
    }
    std::string TempFile(const std::string& name) {
        std::string path =
            ::testing::TempDir() + "pellox_every_box_" + std::to_string(::getpid()) + "_" + name;
        std::remove(path.c_str());
        files.push_back(path);
        return path;
    }
    void TearDown() override {
        for (const std::string& f : files) std::remove(f.c_str());
    }
    // The log's lines by port.
    static std::map<std::string, nlohmann::json> ReadLog(const std::string& path) {
        std::map<std::string, nlohmann::json> lines;
        for (const std::string& line : testing::ReadFileLines(path)) {
            nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            EXPECT_FALSE(j.is_discarded()) << line;
            if (!j.is_discarded()) lines[j["port"].get<std::string>()] = j;
        }
        return lines;
    }

    std::vector<SimBox> boxes;
    std::vector<std::string> files;
};

TEST_F(EveryBoxCliTest, AFailingBoxAndAVanishingOneDisturbNoOther) {
    const Bytes data = Pattern(3000, 7);
    const std::string file = TempFile("app.mot");
    std::ofstream(file) << SRecords(kAddress, data);
    const std::string log = TempFile("run.jsonl");

    SimBox& good = AddBox();
    sim::Fault refused;
    refused.kind = sim::Fault::Kind::WrongStatus;
    refused.code = 0x62;
    refused.after = 4;
    SimBox& faulty = AddBox(refused);
    sim::Fault gone;
    gone.kind = sim::Fault::Kind::Unplug;
    gone.code = 0x62;
    gone.after = 2;
    AddBox(gone);

    std::vector<std::string> args{"write", "--every-box", "--log", log, file};
    const std::vector<std::string> ports = Ports();
    args.insert(args.end(), ports.begin(), ports.end());
    const ProcessResult r = RunProcess(PELLOX_CLI_PATH, args, 60000);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;

    // The good box holds the file; the faulty one got no further than its refused page.
    EXPECT_EQ(good.target->ReadFlash(kAddress, data.size()), data) << kFalseSuccess;
    EXPECT_NE(faulty.target->ReadFlash(kAddress, data.size()), data);

    const auto lines = ReadLog(log);
    ASSERT_EQ(lines.size(), 3u) << r.err;
    const auto& ok = lines.at(boxes[0].simulator->DevicePath());
    EXPECT_EQ(ok["outcome"], "WriteCompleted");
    EXPECT_EQ(ok["exitStatus"], 0);
    EXPECT_EQ(ok["done"], ok["total"]);
    EXPECT_EQ(lines.at(boxes[1].simulator->DevicePath())["outcome"], "WriteError");
    EXPECT_EQ(lines.at(boxes[1].simulator->DevicePath())["done"], 4);
    EXPECT_EQ(lines.at(boxes[2].simulator->DevicePath())["exitStatus"], 1);
    for (const auto& [port, line] : lines) EXPECT_EQ(line["pagesSha256"], ok["pagesSha256"]);

    // The summary: a row a box with its result.
    EXPECT_NE(r.out.find("Write successfully completed."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Write error!"), std::string::npos) << r.out;
}

// Ctrl+C during the Write of every box: each finishes its page in flight and disconnects.
TEST_F(EveryBoxCliTest, AStopLeavesEveryTargetDisconnected) {
    const std::string file = TempFile("big.mot");
    std::ofstream(file) << SRecords(kAddress, Pattern(8000, 3));
    for (int i = 0; i < 3; ++i) AddBox();
    std::atomic<int> pid{0};
    std::atomic<int> pages{0};
    std::atomic<bool> sent{false};
    for (SimBox& b : boxes) {
        b.simulator->SetLogListener([&](const sim::LogEntry& e) {
            if (!e.fromHost || e.bytes.size() < 2 || e.bytes[1] != 0x62) return;
            // Once every box is writing: a few pages each.
            if (++pages == 12 && pid > 0 && !sent.exchange(true)) ::kill(pid, SIGINT);
        });
    }
    std::vector<std::string> args{"write", "--every-box", "--json", file};
    const std::vector<std::string> ports = Ports();
    args.insert(args.end(), ports.begin(), ports.end());
    ProcessInput input;
    input.started = [&pid](int started) { pid = started; };
    const ProcessResult r = RunProcess(PELLOX_CLI_PATH, args, input, 60000);
    for (SimBox& b : boxes) b.simulator->SetLogListener(nullptr);
    ASSERT_TRUE(sent);
    EXPECT_EQ(r.exitCode, 130) << r.out << r.err;
    for (SimBox& b : boxes) {
        EXPECT_EQ(b.simulator->WithBox([](sim::Box& box) { return box.PowerOutput(); }), 0);
    }
    // One JSON line a box, each stopped, then the summary.
    std::istringstream out(r.out);
    int stopped = 0;
    nlohmann::json last;
    for (std::string line; std::getline(out, line);) {
        last = nlohmann::json::parse(line);
        if (last.contains("stopped") && last["stopped"] == true && !last.contains("summary"))
            ++stopped;
    }
    EXPECT_EQ(stopped, 3) << r.out;
    EXPECT_EQ(last["summary"], true);
    EXPECT_EQ(last["ok"], false);
}

}  // namespace
}  // namespace pellox::testing
