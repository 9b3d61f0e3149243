// The production log: what each line holds (a table of the runs of each command), nulls
// where a value is absent, the ID code nowhere, and lines appended whole to a shared file.
#include "cli/production_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "image/program_image.h"
#include "support/test_files.h"

namespace pellox::cli {
namespace {

// Table test: three runs are filled in by hand, and each row names one run, one JSON key and the
// value LogLine must give for it. A new field needs only a new row.
TEST(ProductionLog, EachLineHoldsTheRunsFields) {
    BoxRun write;
    write.command = "write";
    write.port = "/dev/ttyACM0";
    write.serial = "5A3F01";
    write.group = "rl78";
    write.device = "R5F104LE";
    write.file = "app.mot";
    write.pagesSha256 = std::string(64, 'a');
    write.hasParameters = true;
    write.pl = 0x12345;
    write.snAddr = 0x1000;
    // With hasParameters set, a single absent value turns null inside the "sn" object: date is
    // null while addr, star and max keep their numbers.
    write.snDate = kNoParameter;
    write.snStar = 1;
    write.snMax = 99;
    write.done = 12;
    write.total = 12;
    write.unit = "pages";
    write.outcome = "WriteCompleted";
    write.message = "Write successfully completed.";
    // Cut to milliseconds, not rounded: the table expects 1.234, where rounding 1.23456 would give
    // 1.235.
    write.seconds = 1.23456;
    write.time = "2026-12-18T09:55:01Z";

    // Serial, file and the parameters stay unset here, so their keys must be present with null.
    // "sn" is then null as a whole, unlike the write run's object with one null in it.
    BoxRun erase;
    erase.command = "erase";
    erase.port = "COM7";
    erase.blocks = {1, 2};
    erase.done = 1;
    erase.total = 2;
    erase.unit = "blocks";
    erase.outcome = "TimeOut";
    erase.message = "Time out error!";
    erase.details = "Erase block 2 (2 of 2): the Pellox did not answer in time.";
    erase.disconnect = "Target board connect error!";
    erase.status = 1;

    BoxRun firmware;
    firmware.command = "firmware";
    firmware.port = "/dev/ttyACM1";
    firmware.file = "fw.bin";
    firmware.boxAfter = "Pellox is OK!";
    firmware.outcome = "FirmwareCompleted";

    // The rows hold references to the runs, so the runs must be declared before the table and
    // outlive it.
    const struct {
        const BoxRun& run;
        const char* field;
        Json expected;
    } cases[] = {
        {write, "time", "2026-12-18T09:55:01Z"},
        {write, "host", "bench-3"},
        {write, "port", "/dev/ttyACM0"},
        {write, "serial", "5A3F01"},
        {write, "group", "rl78"},
        {write, "device", "R5F104LE"},
        {write, "file", "app.mot"},
        {write, "pagesSha256", std::string(64, 'a')},
        {write, "pl", 0x12345},
        {write, "sn", Json{{"addr", 0x1000}, {"date", nullptr}, {"star", 1}, {"max", 99}}},
        {write, "done", 12},
        {write, "total", 12},
        {write, "unit", "pages"},
        {write, "outcome", "WriteCompleted"},
        {write, "message", "Write successfully completed."},
        {write, "disconnect", nullptr},
        {write, "details", nullptr},
        {write, "seconds", 1.234},
        {erase, "serial", nullptr},
        {erase, "file", nullptr},
        {erase, "pl", nullptr},
        {erase, "sn", nullptr},
        {erase, "blocks", Json::array({1, 2})},
        {erase, "unit", "blocks"},
        {erase, "details", "Erase block 2 (2 of 2): the Pellox did not answer in time."},
        {erase, "disconnect", "Target board connect error!"},
        {erase, "exitStatus", 1},
        {firmware, "boxAfterRestart", "Pellox is OK!"},
        {firmware, "group", nullptr},
    };
    for (const auto& c : cases) {
        // The host comes from this argument, as BoxRun is given none.
        const Json line = LogLine(c.run, "bench-3");
        // Must stop the test when the key is missing: the line is const, so operator[] cannot add
        // the key and reading an absent one is undefined.
        ASSERT_TRUE(line.contains(c.field)) << c.run.command << " " << c.field;
        EXPECT_EQ(line[c.field], c.expected) << c.run.command << " " << c.field;
    }
    // Fields a command has no use for are left out rather than null.
    EXPECT_FALSE(LogLine(write, "h").contains("blocks"));
    EXPECT_FALSE(LogLine(write, "h").contains("boxAfterRestart"));
    // A line is one line: the details' line break is escaped.
    EXPECT_EQ(LogLine(erase, "h").dump().find('\n'), std::string::npos);
}

TEST(ProductionLog, LinesAreAppendedWholeAndAnUnwritableLogIsRefused) {
    // The process id keeps test processes running at the same time from sharing one file.
    const std::string path =
        ::testing::TempDir() + "pellox_production_log_" + std::to_string(::getpid()) + ".jsonl";
    std::remove(path.c_str());
    {
        // The temporary stream is closed at the end of this statement, so the earlier line is on
        // disk before the log opens the file.
        std::ofstream(path) << "{\"earlier\":true}\n";
        ProductionLog log;
        std::string error;
        ASSERT_TRUE(log.Open(path, error)) << error;
        BoxRun run;
        run.command = "load";
        run.port = "/dev/pts/4";
        run.message = "Load successfully completed.";
        ASSERT_TRUE(log.Append(run));
        // Only the port changes between the two appends, so it tells the second line from the
        // first.
        run.port = "/dev/pts/5";
        ASSERT_TRUE(log.Append(run));
    }
    const std::vector<std::string> lines = testing::ReadFileLines(path);
    std::remove(path.c_str());
    // One earlier line plus two appended ones; the indexing below relies on this count.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "{\"earlier\":true}");  // appended after what was there
    // Parsing also checks that the line is whole, since a broken one makes parse throw and fails
    // the test.
    EXPECT_EQ(Json::parse(lines[2])["port"], "/dev/pts/5");

    ProductionLog refused;
    std::string error;
    // The folder does not exist, so Open must return false and name the path in its error.
    EXPECT_FALSE(refused.Open("/nonexistent-folder/run.jsonl", error));
    EXPECT_NE(error.find("cannot append to the log '/nonexistent-folder/run.jsonl'"),
              std::string::npos)
        << error;
}

}  // namespace
}  // namespace pellox::cli
