// Every trace of tests/data/traces/ replayed: the command its heading names, run against the
// in-process box that answers as the trace's box did, ends as the trace's last line says
// (exit status, outcome, message), having asked for every frame of the trace and for none it
// does not hold. The traces are listed when the tests run, so that a trace added to the folder
// is a test of its own without a rebuild; tools/record-traces.sh records the seeded ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/trace_replay.h"
#include "support/test_files.h"

namespace pellox::testing {
namespace {

namespace fs = std::filesystem;

class TraceFolderReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(TraceFolderReplay, EndsAsItsLastLineSays) {
    EXPECT_EQ(Differences(Replay(GetParam())), "");
}

INSTANTIATE_TEST_SUITE_P(Traces, TraceFolderReplay, ::testing::ValuesIn(TraceFolder()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The folder holds traces of every kind of run it is meant to: success and failure, a stop,
// a run killed in the middle, a masked ID code, a byte left over.
TEST(TraceFolder, HoldsEveryKindOfRun) {
    std::map<std::string, int> kinds;
    for (const std::string& path : TraceFolder()) {
        sim::RecordedRun run;
        std::string error;
        ASSERT_TRUE(sim::ReadRecordedRunFile(path, run, error)) << error;
        const std::string text = testing::ReadFileText(path);
        const std::string words = run.command + " ";
        for (const char* command : {"probe ", "info ", "erase ", "write ", "load ", "firmware "})
            if (words.find(std::string("pellox ") + command) == 0) ++kinds[command];
        if (!run.ending) ++kinds["killed"];
        if (run.ending && run.ending->exitStatus == 1) ++kinds["failed"];
        if (run.framesBeforeStop) ++kinds["stopped"];
        if (text.find(" ** ") != std::string::npos) ++kinds["masked"];
        if (text.find("(left over, dropped)") != std::string::npos) ++kinds["left over"];
    }
    for (const char* kind : {"probe ", "info ", "erase ", "write ", "load ", "firmware ", "killed",
                             "failed", "stopped", "masked", "left over"})
        EXPECT_GT(kinds[kind], 0) << kind;
}

// The folder's test is no test unless it fails when a trace's last line says otherwise.
TEST(TraceFolder, FailsWhenATracesLastLineIsChanged) {
    const std::string original = PELLOX_TEST_DATA_DIR "/traces/write-rl78.txt";
    const std::string whole = testing::ReadFileText(original);
    const std::string last =
        "# end: exit status 0, WriteCompleted: Write successfully completed.\n";
    ASSERT_TRUE(whole.ends_with(last)) << "the trace's last line is not what this test changes";
    const std::string body = whole.substr(0, whole.size() - last.size());
    struct Case {
        const char* name;
        std::string last;
        const char* named;  // what the difference names
    } cases[] = {
        {"exit status", "# end: exit status 1, WriteCompleted: Write successfully completed.\n",
         "exit status 0, the trace says 1"},
        {"outcome", "# end: exit status 0, WriteError: Write successfully completed.\n",
         "outcome WriteCompleted, the trace says WriteError"},
        {"message", "# end: exit status 0, WriteCompleted: Write completed.\n",
         "the trace says 'Write completed.'"},
        {"no last line", "", "did not run out of frames"},
    };
    const std::string changed = ::testing::TempDir() + "pellox_changed_write-rl78.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(changed, std::ios::binary) << body << c.last;
        EXPECT_NE(Differences(Replay(changed)).find(c.named), std::string::npos);
    }
    std::remove(changed.c_str());
}

}  // namespace
}  // namespace pellox::testing
