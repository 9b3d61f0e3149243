// The trace of --trace: one line a frame or read, the ID code never shown, every line in the
// file as soon as it is written.
#include "link/trace_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/host_system.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "session/family_module.h"
#include "session/family_ra.h"
#include "session/family_rl78.h"
#include "session/family_rx.h"
#include "session/family_rx65x.h"
#include "sim/replay.h"
#include "support/scripted_line.h"
#include "support/test_files.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

class TraceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = ::testing::TempDir() + "pellox_trace_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string error;
        ASSERT_TRUE(trace.Open(path, {"pellox test", "pellox test --trace t.txt"}, error)) << error;
    }
    void TearDown() override { std::remove(path.c_str()); }

    // The file as it is now, while the trace is still open.
    std::vector<std::string> Lines() const {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (!line.starts_with("#")) lines.push_back(line);
        return lines;
    }

    std::string path;
    TraceFile trace{FamilyCommand};
};

// The link over a scripted line, told to trace into the fixture's file.
class TracedLinkTest : public TraceFileTest {
protected:
    void SetUp() override {
        TraceFileTest::SetUp();
        link.SetTrace(&trace);
    }

    testing::ScriptedLine line;
    testing::FramePauser pauser{line};
    SerialPort port;  // never opened: the frames go over the scripted line
    Link link{port, line, pauser};
};

// A frame whose every byte is 0x5A after the head, `size` bytes long.
Bytes Frame(uint8_t code, std::size_t size) {
    Bytes frame(size, 0x5A);
    frame[0] = kCommandMark;
    frame[1] = code;
    return frame;
}

Bytes LoadRecord(uint32_t address) {
    Bytes frame = Frame(cmd::kLoadRecord, 264);
    PutLE32(&frame[4], address);
    return frame;
}

// Which bytes of a frame the trace hides: exactly the ID code, wherever a frame carries it,
// and only as much of it as a short frame holds.
TEST_F(TraceFileTest, HidesTheIdCodeAndNothingElse) {
    struct Case {
        const char* name;
        Bytes frame;
        std::size_t first, count;  // the bytes shown as **
    };
    const std::vector<Case> cases = {
        {"RX ID code check", Frame(rx_cmd::kIdCodeCheck, 22), 6, 16},
        {"RX65x ID code", Frame(rx65x_cmd::kIdCode, 22), 6, 16},
        {"RA ID code", Frame(ra_cmd::kIdCode, 22), 6, 16},
        {"ID code frame cut short", Frame(ra_cmd::kIdCode, 10), 6, 4},
        {"ID code frame without the code", Frame(ra_cmd::kIdCode, 6), 0, 0},
        {"Load title record", LoadRecord(box_address::kTitleRecord), 136, 16},
        {"Load target record", LoadRecord(box_address::kTargetRecord), 0, 0},
        {"RL78 page", Frame(rl78_cmd::kProgramPage, 264), 0, 0},
        {"a frame too short for a code", Bytes{kCommandMark}, 0, 0},
    };
    for (const Case& c : cases) {
        trace.Sending(c.frame);
        const std::string line = Lines().back();
        SCOPED_TRACE(std::string(c.name) + ": " + line);
        const std::size_t arrow = line.find("> ");
        ASSERT_NE(arrow, std::string::npos);
        std::istringstream bytes(line.substr(arrow + 1));
        for (std::size_t i = 0; i < c.frame.size(); ++i) {
            std::string shown;
            bytes >> shown;
            char expected[3];
            std::snprintf(expected, sizeof expected, "%02X", c.frame[i]);
            const bool hidden = i >= c.first && i < c.first + c.count;
            EXPECT_EQ(shown, hidden ? "**" : expected) << "byte " << i;
        }
    }
}

// Every line is in the file before the next call returns: a run killed at any moment
// leaves its trace complete up to there. Each line has its time, step and direction.
TEST_F(TraceFileTest, EachLineReachesTheFileAsItHappens) {
    trace.Step("Connect step 3");
    trace.Sending(Bytes{0xAA, 0x60});
    ASSERT_EQ(Lines().size(), 1u);
    trace.Received(Bytes{0x55, 0x06});
    trace.Step("Write page 1 of 2 at 0x00000000");
    trace.SendFailed(3);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::regex form(R"( *[0-9]+\.[0-9]{6} \[([^\]]+)\] ([<>!]) (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, form)) << lines[0];
    EXPECT_EQ(m[1], "Connect step 3");
    EXPECT_EQ(m[3], "AA 60  (RL78 signature)");
    ASSERT_TRUE(std::regex_match(lines[1], m, form)) << lines[1];
    EXPECT_EQ(m[2], "<");
    EXPECT_EQ(m[3], "55 06");
    ASSERT_TRUE(std::regex_match(lines[2], m, form)) << lines[2];
    EXPECT_EQ(m[1], "Write page 1 of 2 at 0x00000000");
    EXPECT_EQ(m[3], "3 of 2 bytes written");
}

// The link tells the trace each frame before it goes out and each read that took bytes,
// never an empty read.
TEST_F(TracedLinkTest, TheLinkTracesWritesAndNonEmptyReads) {
    link.Step("probe /dev/x");
    line.Queue({0x55, 0x06, 0x00, 0x00, 0x01, 0x00});
    ASSERT_EQ(link.QuickExchange(link.StoreCommand(cmd::kProbe), 6), ExchangeResult::Ok);
    EXPECT_EQ(link.ReadInto(0, 6), 0);  // nothing queued: no line
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[probe /dev/x] > AA 00  (probe)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("[probe /dev/x] < 55 06 00 00 01 00"), std::string::npos) << lines[1];
}

// Bytes left on the line when the next frame goes out (here past the end of the reply read)
// are read and dropped before it, and the trace shows them so.
TEST_F(TracedLinkTest, BytesLeftOverBeforeAFrameAreDroppedAndTraced) {
    line.Queue({0x55, 0x06, 0x00, 0x00, 0x01, 0x00, 0x7E, 0x7F});
    line.Queue({0x55, 0x06, 0x00, 0x00, 0x01, 0x00});
    ASSERT_EQ(link.QuickExchange(link.StoreCommand(cmd::kProbe), 6), ExchangeResult::Ok);
    link.Step("probe again");
    ASSERT_EQ(link.QuickExchange(link.StoreCommand(cmd::kProbe), 6), ExchangeResult::Ok);
    EXPECT_EQ(line.BytesWaiting(), 0);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[2].find("[probe again] < 7E 7F  (left over, dropped)"), std::string::npos)
        << lines[2];
    EXPECT_NE(lines[3].find("[probe again] > AA 00"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("< 55 06 00 00 01 00"), std::string::npos) << lines[4];
}

// The heading says what made the trace, the last line how the run ended: its first failure
// told (a Disconnect that failed after it changes nothing), or without one what was told last;
// a stop is marked once. The simulated box's own reading of the text takes them back.
TEST(TraceFileEnd, TheHeadingAndTheLastLineSayWhatMadeTheRunAndHowItEnded) {
    const std::string path = ::testing::TempDir() + "pellox_trace_heading_and_end.txt";
    struct Case {
        const char* name;
        std::vector<Result> told;
        sim::TraceEnding ending;
    } cases[] = {
        {"a success",
         {Outcome::WriteCompleted},
         {0, "WriteCompleted", "Write successfully completed."}},
        {"the first failure",
         {Outcome::TimeOut, Outcome::ConnectError},
         {1, "TimeOut", "Time out error!"}},
        {"a failure after a success",
         {Outcome::WriteCompleted, Outcome::ConnectError},
         {1, "ConnectError", "Target board connect error!"}},
        {"a text on lines of its own",
         {Result(Outcome::Stopped, "Write stopped\\after 2 pages:\nincomplete.")},
         {130, "Stopped", "Write stopped\\after 2 pages:\nincomplete."}},
        {"nothing told", {Result()}, {0, "Ok", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceFile file{FamilyCommand};
        std::string error;
        ASSERT_TRUE(file.Open(path, {"pellox 9.9", "pellox write '/a b/it''s.mot'"}, error));
        file.Sending(Bytes{0xAA, 0x00});
        file.Stopped();
        file.Stopped();
        for (const Result& r : c.told) file.Told(r);
        file.End(c.ending.exitStatus);
        EXPECT_FALSE(file.IsOpen());
        file.Received(Bytes{0x55});  // after the last line: nothing

        const std::string text = testing::ReadFileText(path);
        sim::RecordedRun run;
        ASSERT_TRUE(sim::ReadRecordedRun(text, run, error)) << error;
        ASSERT_GE(run.heading.size(), 3u);
        EXPECT_EQ(run.heading[0], "pellox 9.9 on " + HostSystem());
        EXPECT_EQ(run.command, "pellox write '/a b/it''s.mot'");
        EXPECT_EQ(run.frames.size(), 1u);
        EXPECT_EQ(run.framesBeforeStop, 1u);
        EXPECT_EQ(run.ending, c.ending);
        EXPECT_EQ(text.find("< 55\n"), std::string::npos);
    }
    std::remove(path.c_str());
}

TEST(TraceFileOpen, AFileThatCannotBeWrittenIsNamed) {
    TraceFile trace{FamilyCommand};
    std::string error;
    EXPECT_FALSE(trace.Open("/nonexistent-folder/trace.txt", {"pellox test", ""}, error));
    EXPECT_NE(error.find("'/nonexistent-folder/trace.txt'"), std::string::npos) << error;
    EXPECT_FALSE(trace.IsOpen());
}

}  // namespace
}  // namespace pellox
