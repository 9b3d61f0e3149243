// The simulated box that answers as the box of a trace did: its reading of a trace's text
// (every form of line, and the text that is no trace, which it refuses by line without
// reading past anything), how it holds a frame against the trace, how late it sends each
// piece, and a run recorded through the in-process port and replayed through it, which the
// Windows build runs as well (no pseudo-terminal).
#include "sim/replay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "image/file_choice.h"
#include "link/trace_file.h"
#include "operations/box.h"
#include "operations/operation_monitor.h"
#include "operations/write.h"
#include "session/connect.h"
#include "session/discovery.h"
#include "session/family_module.h"
#include "session/wizard_choices.h"
#include "sim/target.h"
#include "support/in_process_box.h"
#include "support/job_steps.h"
#include "support/srecord_text.h"
#include "support/test_files.h"

namespace pellox {
namespace {

using sim::Bytes;

// A trace as the programs write it: a probe on a port without the box, the box's probe and
// a frame whose ID code is masked, answered in two pieces, then bytes that came late.
constexpr const char* kTrace =
    "# pellox 0.1.0 on Linux 6.1.0 x86_64\n"
    "# command: pellox write --id-code ** app.mot\n"
    "# trace begun 2024-05-02 10:11:12 (local time); ...\n"
    "# ports tried, in order: /dev/ttyS0, /dev/ttyACM0\n"
    "     0.000100 [probe /dev/ttyS0] > AA 00  (probe)\n"
    "     0.020000 [probe /dev/ttyACM0] > AA 00  (probe)\n"
    "     0.030000 [probe /dev/ttyACM0] < 55 06 00 00 01 00\n"
    "     1.000000 [Connect step 8] > AA 76 02 00 ** **  (RA ID code)\n"
    "     1.004000 [Connect step 8] < 55 06 00\r\n"
    "     1.010000 [Connect step 8] < 00 00 00\n"
    "     1.500000 [Disconnect] < 7E  (left over, dropped)\n"
    "     1.500010 [Disconnect] > AA 30 01 00 00  (target supply)\n"
    "# stop: the user asked to stop, and the run stopped here\n"
    "     1.600000 [Disconnect] ! 3 of 5 bytes written\n"
    "# end: exit status 130, Stopped: Write stopped after 3 of 12 pages: \\\\ \\n.\n";

sim::RecordedRun Read(const std::string& text) {
    sim::RecordedRun run;
    std::string error;
    EXPECT_TRUE(sim::ReadRecordedRun(text, run, error)) << error;
    return run;
}

Bytes Sent(const std::vector<sim::Output>& outputs) {
    Bytes all;
    for (const sim::Output& o : outputs) all.insert(all.end(), o.bytes.begin(), o.bytes.end());
    return all;
}

TEST(ReplayTrace, ReadsEveryFormOfLine) {
    const sim::RecordedRun run = Read(kTrace);
    EXPECT_EQ(run.command, "pellox write --id-code ** app.mot");
    ASSERT_EQ(run.heading.size(), 4u);  // the command is one of them
    // The probe that nothing answered is left out.
    ASSERT_EQ(run.frames.size(), 3u);
    EXPECT_EQ(run.frames[0].line, 6u);
    EXPECT_EQ(run.frames[0].step, "probe /dev/ttyACM0");
    ASSERT_EQ(run.frames[0].replies.size(), 1u);
    EXPECT_EQ(run.frames[0].replies[0].afterUs, 10000);

    const sim::TraceFrame& id = run.frames[1];
    EXPECT_EQ(id.bytes,
              (std::vector<int>{0xAA, 0x76, 0x02, 0x00, sim::kMaskedByte, sim::kMaskedByte}));
    ASSERT_EQ(id.replies.size(), 3u);
    EXPECT_EQ(id.replies[0].bytes, (Bytes{0x55, 0x06, 0x00}));  // a CR ends a line too
    EXPECT_EQ(id.replies[1].afterUs, 10000);
    EXPECT_FALSE(id.replies[1].leftOver);
    EXPECT_TRUE(id.replies[2].leftOver);
    EXPECT_EQ(id.replies[2].afterUs, 500000);

    EXPECT_EQ(run.frames[2].bytes.size(), 5u);
    EXPECT_EQ(run.framesBeforeStop, 3u);
    ASSERT_TRUE(run.ending);
    EXPECT_EQ(run.ending->exitStatus, 130);
    EXPECT_EQ(run.ending->outcome, "Stopped");
    EXPECT_EQ(run.ending->message, "Write stopped after 3 of 12 pages: \\ \n.");
    EXPECT_EQ(sim::EndingOfText(sim::EndingText(*run.ending)), run.ending);
}

// A trace cut off by a killed program: its last line counts as far as its whole bytes go, a
// last remark cut short is none, and the run has no ending.
TEST(ReplayTrace, ALastLineCutShortCountsAsFarAsItGoes) {
    const std::string whole =
        "     0.000100 [probe p] > AA 00\n"
        "     0.000200 [probe p] < 55 06 00 00 01 00\n"
        "     0.100000 [Write page 1 of 2 at 0x00000000] > AA 62 01 00 7F\n";
    struct Case {
        const char* name;
        std::string tail;
        std::size_t pieceBytes;  // of the page frame's answer
    } cases[] = {
        {"cut in a byte", "     0.100500 [Write page 1 of 2 at 0x00000000] < 55 06 0", 2},
        {"cut after a byte", "     0.100500 [Write page 1 of 2 at 0x00000000] < 55 ", 1},
        {"cut in the step", "     0.100500 [Write page 1 of", 0},
        {"cut in the time", "     0.10", 0},
        {"cut in the closing line", "# end: exit sta", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::RecordedRun run = Read(whole + c.tail);
        ASSERT_EQ(run.frames.size(), 2u);
        const auto& replies = run.frames[1].replies;
        EXPECT_EQ(replies.empty() ? 0 : replies[0].bytes.size(), c.pieceBytes);
        EXPECT_FALSE(run.ending);
    }
}

// What is no trace is refused with its line, and reading it never goes past what it holds.
TEST(ReplayTrace, RefusesTextThatIsNoTraceByItsLine) {
    const std::string frame = "     0.000100 [probe p] > AA 00\n";
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"no time", "[probe p] > AA 00\n", "line 1: neither"},
        {"no step", "     0.000100 > AA 00\n", "line 1: neither"},
        {"seconds without end", std::string(" ") + std::string(40, '9') + ".000000 [x] > AA\n",
         "line 1: neither"},
        {"no direction", "     0.000100 [probe p] AA 00\n", "line 1: neither"},
        {"not hexadecimal", frame + "     0.000200 [probe p] < 55 G6\n", "line 2: 'G6' is no byte"},
        {"three digits", frame + "     0.000200 [probe p] < 556\n", "line 2: '556' is no byte"},
        {"a read masked", frame + "     0.000200 [probe p] < 55 **\n", "line 2: '**' is no byte"},
        {"no bytes", "     0.000100 [probe p] > \n", "line 1: a line without bytes"},
        {"a broken closing line", frame + "# end: exit status one\n", "line 2: a closing line"},
        {"too long",
         "     0.000100 [x] >" +
             [] {
                 std::string bytes;
                 for (std::size_t i = 0; i <= sim::kLongestTraceLineBytes; ++i) bytes += " 00";
                 return bytes;
             }() +
             "\n",
         "line 1: more bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::RecordedRun run;
        std::string error;
        EXPECT_FALSE(sim::ReadRecordedRun(c.text, run, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    sim::RecordedRun run;
    std::string error;
    EXPECT_FALSE(sim::ReadRecordedRunFile("/nonexistent-folder/trace.txt", run, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// Each frame is held against the trace byte by byte, however the host's bytes come, a masked
// byte matching any; a whole frame is answered with its pieces, each as late after the frame
// as the trace read it (scaled by the speed), or on a terminal the first piece read in time at
// once and the others at their distance from it.
TEST(ReplayTrace, AnswersAMatchingFrameWithItsPiecesAtTheirDelays) {
    auto run = std::make_shared<const sim::RecordedRun>(Read(kTrace));
    struct Case {
        const char* name;
        sim::ReplayPace pace;
        std::vector<int64_t> pauses;  // before each piece of the ID code frame's answer
    } cases[] = {
        {"as recorded", {1.0, false}, {4000, 6000, 490000}},
        {"twice as fast", {2.0, false}, {2000, 3000, 245000}},
        {"at once", {0.0, false}, {0, 0, 0}},
        // The pieces read in time from the frame on, the left-over one at its moment.
        {"first piece at once", {1.0, true}, {0, 6000, 494000}},
        {"first piece at once, twice as fast", {2.0, true}, {0, 3000, 247000}},
    };
    const Bytes probe{0xAA, 0x00};
    const Bytes idFrame{0xAA, 0x76, 0x02, 0x00, 0x12, 0x34};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Replayer replayer(run, c.pace);
        std::vector<sim::LogEntry> log;
        EXPECT_EQ(Sent(replayer.Receive(probe.data(), probe.size(), log)),
                  (Bytes{0x55, 0x06, 0x00, 0x00, 0x01, 0x00}));
        std::vector<sim::Output> out;
        for (uint8_t b : idFrame) {  // a byte at a time
            auto more = replayer.Receive(&b, 1, log);
            out.insert(out.end(), more.begin(), more.end());
        }
        ASSERT_EQ(out.size(), c.pauses.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i].pauseBeforeUs, c.pauses[i]) << "piece " << i;
        EXPECT_EQ(Sent(out), (Bytes{0x55, 0x06, 0x00, 0x00, 0x00, 0x00, 0x7E}));
        EXPECT_FALSE(replayer.StopDue());
        // The frame in the log shows its ID code masked, as the trace did.
        EXPECT_EQ(sim::LogLine(log[2]), "<- AA 76 02 00 ** **");
        const Bytes off{0xAA, 0x30, 0x01, 0x00, 0x00};
        EXPECT_TRUE(replayer.Receive(off.data(), off.size(), log).empty());
        EXPECT_TRUE(replayer.StopDue());
        EXPECT_EQ(replayer.FramesLeft(), 0u);
        EXPECT_FALSE(replayer.Diverged());
    }
}

// A frame that differs ends the replay where it differs; a trace that has run out answers
// nothing. Either way the log says so, once, and nothing is sent any more.
TEST(ReplayTrace, AFrameThatDiffersOrATraceRunOutEndsTheAnswers) {
    auto run = std::make_shared<const sim::RecordedRun>(Read(kTrace));
    const Bytes probe{0xAA, 0x00};
    {
        sim::Replayer replayer(run, {});
        std::vector<sim::LogEntry> log;
        replayer.Receive(probe.data(), probe.size(), log);
        const Bytes other{0xAA, 0x76, 0x03, 0x00, 0x00, 0x00};
        EXPECT_TRUE(replayer.Receive(other.data(), other.size(), log).empty());
        EXPECT_TRUE(replayer.Diverged());
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log[3].note,
                  "trace line 8 [Connect step 8]: the frame differs at byte 2: 03 sent, 02 in the "
                  "trace; nothing more is answered");
        EXPECT_EQ(sim::LogLine(log[3]).rfind("-- trace line 8", 0), 0u);
        const Bytes again{0xAA, 0x76, 0x02, 0x00, 0x00, 0x00};
        EXPECT_TRUE(replayer.Receive(again.data(), again.size(), log).empty());
    }
    {
        sim::RecordedRun one = Read(
            "     0.000100 [probe p] > AA 00\n"
            "     0.000200 [probe p] < 55 06 00 00 01 00\n");
        sim::Replayer replayer(std::make_shared<const sim::RecordedRun>(one), {});
        std::vector<sim::LogEntry> log;
        EXPECT_FALSE(replayer.Receive(probe.data(), probe.size(), log).empty());
        EXPECT_TRUE(replayer.Receive(probe.data(), probe.size(), log).empty());
        EXPECT_TRUE(replayer.Receive(probe.data(), probe.size(), log).empty());
        int notes = 0;
        for (const sim::LogEntry& e : log) notes += !e.note.empty();
        EXPECT_EQ(notes, 1);
        EXPECT_FALSE(replayer.Diverged());
        EXPECT_EQ(replayer.FramesLeft(), 0u);
    }
}

// A Write recorded through the in-process port and replayed through it: the replay ends
// alike, and its own trace shows the same frames and reads at the same times. Against a
// different image it stops at the first page that differs, and the host's time runs out
// there as with a silent box.
class InProcessReplayTest : public ::testing::Test {
protected:
    struct Ran {
        Result written;
        std::vector<std::string> lines;  // the trace's timed lines
    };

    void TearDown() override {
        for (const std::string& path : files) std::remove(path.c_str());
    }
    std::string Path(const std::string& name) {
        files.push_back(::testing::TempDir() + "pellox_replay_" + name);
        return files.back();
    }
    // Discovery, Connect, a Write of `data` and Disconnect against `far`, traced to `trace`.
    Ran RunWrite(sim::Box& far, const Bytes& data, const std::string& trace) {
        SimulatedPort port(far);
        Box app(port.Pauses(), port);
        TraceFile file(FamilyCommand);
        std::string error;
        file.SetClock(port.Time());
        EXPECT_TRUE(file.Open(trace, {"test", "test write"}, error)) << error;
        app.link.SetTrace(&file);
        Ran ran;
        EXPECT_EQ(RunDiscovery(std::vector<std::string>{SimulatedPort::kDevice}, app.link,
                               app.programmer),
                  DiscoveryOutcome::Ready);
        WizardChoices choices;
        choices.powerOutput = kPowerOutputOff;
        ApplyWizardChoices(app.settings, choices);
        EXPECT_EQ(Connect(app, nullptr).result.outcome, Outcome::Ok);
        const std::string image = Path("image.mot");
        std::ofstream(image) << testing::SRecords(0x0001FF80, data);
        NoProgress progress;
        EXPECT_TRUE(ReadImage(app.image,
                              ImageRequest{image, false, app.settings.TargetGroup,
                                           app.programmer.programmerCapacity},
                              progress)
                        .Succeeded());
        testing::ArmedTicker ticker;
        OperationMonitor monitor(app, ticker);
        WriteJob write(app, app.image);
        if (monitor.Run(write)) {
            for (int i = 0; i < 100000 && monitor.Running(); ++i) {
                monitor.TickThrough();
                port.Pauses().PauseMs(1);
            }
        }
        ran.written = write.EndResult();
        file.Told(ran.written);
        Disconnect(app);
        file.End(ran.written.Succeeded() ? 0 : 1);
        for (const std::string& line : testing::ReadFileLines(trace))
            if (!line.starts_with("#")) ran.lines.push_back(line);
        return ran;
    }
    std::unique_ptr<sim::Box> ReplayingBox(const std::string& trace) {
        auto run = std::make_shared<sim::RecordedRun>();
        std::string error;
        EXPECT_TRUE(sim::ReadRecordedRunFile(trace, *run, error)) << error;
        auto box = std::make_unique<sim::Box>();
        box->Replay(run, {});
        return box;
    }

    std::vector<std::string> files;
    const Bytes data = testing::Pattern(700, 3);  // from 0x1FF80 to 0x2023B
};

TEST_F(InProcessReplayTest, ARecordedWriteReplaysAlikeAndADifferentImageStopsAtItsPage) {
    const std::string recorded = Path("recorded.txt");
    Ran original;
    {
        sim::Box box;
        box.AddTarget(
            std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78)));
        original = RunWrite(box, data, recorded);
    }
    ASSERT_EQ(original.written.outcome, Outcome::WriteCompleted);

    const auto again = ReplayingBox(recorded);
    const Ran replayed = RunWrite(*again, data, Path("replayed.txt"));
    EXPECT_EQ(replayed.written, original.written);
    EXPECT_EQ(replayed.lines, original.lines);
    ASSERT_NE(again->Replaying(), nullptr);
    EXPECT_EQ(again->Replaying()->FramesLeft(), 0u);

    // The second page differs at its 11th data byte.
    Bytes other = data;
    other[0x80 + 0x100 + 10] ^= 0xFF;
    const auto differs = ReplayingBox(recorded);
    const Ran changed = RunWrite(*differs, other, Path("changed.txt"));
    EXPECT_EQ(changed.written.outcome, Outcome::TimeOut);
    EXPECT_NE(changed.written.where.find("did not answer in time"), std::string::npos)
        << changed.written.where;
    ASSERT_TRUE(differs->Replaying()->Diverged());
    std::string note;
    for (const sim::LogEntry& e : differs->Log())
        if (!e.note.empty()) note = e.note;
    // The page frame's 8 bytes of head, then the page.
    EXPECT_NE(note.find("[Write page 6 of 8 at 0x00020100]: the frame differs at byte 18:"),
              std::string::npos)
        << note;
}

}  // namespace
}  // namespace pellox
