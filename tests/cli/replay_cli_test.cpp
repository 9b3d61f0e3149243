// pellox --simulate --replay in the test's process: what a replay does with a trace that is
// not the one the run would make (another image, a different ID code, replies in pieces, a
// trace cut short), and what a trace's heading shows of the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/trace_replay.h"
#include "sim/options.h"
#include "sim/target.h"
#include "support/srecord_text.h"
#include "support/test_files.h"

namespace pellox::testing {
namespace {

constexpr const char* kWriteTrace = PELLOX_TEST_DATA_DIR "/traces/write-rl78.txt";

using testing::ReadFileText;

class ReplayCliTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& path : files) std::remove(path.c_str());
    }
    std::string File(const std::string& name, const std::string& content) {
        files.push_back(::testing::TempDir() + "pellox_replay_cli_" + name);
        std::ofstream(files.back(), std::ios::binary) << content;
        return files.back();
    }
    std::vector<std::string> files;
};

// The same Write against another image file: the replay stops at the first page that differs,
// names its trace line, its step and the byte, and the program runs out of time there as
// against a box gone silent.
TEST_F(ReplayCliTest, AnotherImageStopsAtTheFirstPageThatDiffers) {
    const Replayed same = Replay(kWriteTrace);
    ASSERT_EQ(Differences(same), "");
    // The trace's image (300 bytes of sample.bin from 0x1FF80) but for one byte at 0x20010.
    std::vector<uint8_t> bytes = testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    ASSERT_GE(bytes.size(), 300u);
    bytes.resize(300);
    bytes[0x20010 - 0x1FF80] ^= 0x01;
    const std::string other = File("other.mot", SRecords(0x0001FF80, bytes));

    const Replayed r = Replay(kWriteTrace, [&other](std::vector<std::string>& args) {
        std::replace(args.begin(), args.end(), std::string("traces/small_rl78.mot"), other);
    });
    EXPECT_EQ(r.run.exitCode, 1);
    ASSERT_TRUE(r.ending);
    EXPECT_EQ(r.ending->outcome, "TimeOut");
    EXPECT_NE(r.run.err.find("Write page 5 of 8 at 0x00020000: the Pellox did not answer in time"),
              std::string::npos)
        << r.run.err;
    std::size_t line = 0;
    for (const sim::TraceFrame& f : same.recorded.frames)
        if (f.step == "Write page 5 of 8 at 0x00020000") line = f.line;
    ASSERT_TRUE(r.diverged);
    // The page frame's 8 bytes of head, then the page from 0x20000.
    EXPECT_EQ(r.notes.back().rfind("trace line " + std::to_string(line) +
                                       " [Write page 5 of 8 at 0x00020000]: the frame differs at "
                                       "byte 24: ",
                                   0),
              0u)
        << r.notes.back();
}

// The ID code is masked in the trace: the replay of a run that gave one ends alike whatever
// ID code the replay gives, or none; and its own trace masks it too.
TEST_F(ReplayCliTest, ATraceWithTheIdCodeMaskedReplaysWithAnyIdCode) {
    const std::string trace = PELLOX_TEST_DATA_DIR "/traces/write-ra6-id-code.txt";
    const Replayed recorded = Replay(trace);
    ASSERT_EQ(Differences(recorded), "");
    const Replayed other = Replay(trace, [](std::vector<std::string>& args) {
        args.insert(args.end(), {"--id-code", "00112233445566778899AABBCCDDEEFF"});
    });
    EXPECT_EQ(other.run.exitCode, 0) << other.run.err;
    EXPECT_EQ(other.ending, recorded.recorded.ending);
    EXPECT_FALSE(other.diverged);
}

// A trace whose replies came in pieces, some late, and one cut off in the middle of a reply
// (the run killed there), replayed: the pieces make the same end; the cut one ends as a box
// that falls silent at the same reply does.
TEST_F(ReplayCliTest, PiecesReplayAlikeAndACutReplyEndsAsASilentBox) {
    const std::string text = ReadFileText(kWriteTrace);
    // Every page's answer in two reads, its second half 15 ms after the first.
    std::istringstream lines(text);
    std::string pieces;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t read = line.find("] < 55 06 00 00 00 00");
        if (line.find("[Write page ") == std::string::npos || read == std::string::npos) {
            pieces += line + "\n";
            continue;
        }
        const double at = std::stod(line.substr(0, line.find('[')));
        char later[32];
        std::snprintf(later, sizeof later, "%13.6f", at + 0.015);
        pieces += line.substr(0, read) + "] < 55 06 00\n";
        pieces +=
            later + line.substr(line.find(" ["), read + 1 - line.find(" [")) + " < 00 00 00\n";
    }
    const Replayed split = Replay(File("pieces.txt", pieces));
    EXPECT_EQ(Differences(split), "");

    // Cut after the first byte of the third page's answer.
    const std::size_t third = text.find("[Write page 3 of 8");
    const std::size_t answer = text.find("] < 55 ", third);
    ASSERT_NE(answer, std::string::npos);
    const Replayed cut = Replay(File("cut.txt", text.substr(0, answer + 6)));
    EXPECT_EQ(Differences(cut), "");

    sim::SimOptions silent;
    std::string error;
    ASSERT_TRUE(sim::ApplySimOption("--fault", "silent:62", silent, error)) << error;
    ASSERT_TRUE(sim::ApplySimOption("--fault-after", "2", silent, error)) << error;
    const auto box = MakeInProcessSimulator(silent);
    const std::string own = ::testing::TempDir() + "pellox_replay_cli_silent.txt";
    files.push_back(own);
    const PelloxRun r = RunPellox(
        {"write", PELLOX_TEST_DATA_DIR "/traces/small_rl78.mot", "--simulate", "--trace", own},
        box);
    sim::RecordedRun silentRun;
    ASSERT_TRUE(sim::ReadRecordedRunFile(own, silentRun, error)) << error;
    ASSERT_TRUE(silentRun.ending && cut.ending);
    EXPECT_EQ(cut.ending, silentRun.ending);
    EXPECT_EQ(cut.run.exitCode, r.exitCode);
}

// The heading names the command as given, every word back as it was, but the ID code and the
// simulated target's, which no trace shows.
TEST_F(ReplayCliTest, TheHeadingNamesTheCommandWithoutItsSecrets) {
    const std::string code = "0123456789ABCDEF0123456789ABCDEF";
    const std::string image =
        File("an image's file.mot", ReadFileText(PELLOX_TEST_DATA_DIR "/traces/small_ra.mot"));
    const std::string trace = ::testing::TempDir() + "pellox_replay_cli_heading.txt";
    files.push_back(trace);
    sim::SimOptions options;
    std::string error;
    ASSERT_TRUE(sim::ApplySimOption("--target", "ra6", options, error));
    ASSERT_TRUE(sim::ApplySimOption("--target-id-code", code, options, error));
    const std::vector<std::string> args = {
        "write", "--group",          "ra6", "--id-code=" + code, image, "--simulate", "--target",
        "ra6",   "--target-id-code", code,  "--trace",           trace};
    const PelloxRun r = RunPellox(args, MakeInProcessSimulator(options));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadFileText(trace);
    EXPECT_EQ(text.find(code), std::string::npos);
    EXPECT_EQ(text.find("01 23 45 67"), std::string::npos);
    sim::RecordedRun run;
    ASSERT_TRUE(sim::ReadRecordedRunFile(trace, run, error)) << error;
    std::vector<std::string> shown = {"pellox"};
    shown.insert(shown.end(), args.begin(), args.end());
    shown[4] = "--id-code=**";
    shown[10] = "**";
    EXPECT_EQ(SplitCommandLine(run.command), shown) << run.command;
    ASSERT_FALSE(run.heading.empty());
    EXPECT_TRUE(run.heading[0].starts_with("pellox " PELLOX_VERSION " on ")) << run.heading[0];
}

}  // namespace
}  // namespace pellox::testing
