// pellox image on real files: what it prints, its JSON object and its exit status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/sha256.h"
#include "image/image_reader.h"
#include "session/session_settings.h"
#include "support/process.h"
#include "support/recording_messages.h"

namespace pellox {
namespace {

// The status stays -1 unless the command ran and ended by itself, so a pipe that would not open or
// an end by signal cannot be taken for a real exit status of 0, 1 or 2.
struct CliRun {
    int status = -1;
    std::string out;  // standard output, and standard error when asked for
};

// Makes one shell word of any text: within single quotes the shell changes nothing, and a quote
// inside closes the word, adds an escaped quote and opens it again. So a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `pellox image ARGS`; at most 30 s.
CliRun Pellox(const std::vector<std::string>& args, bool withStderr = false) {
    // A program that hangs is ended by timeout, whose own exit status 124 then fails the status
    // check instead of blocking the test run.
    std::string command = "timeout 30 " + Quote(PELLOX_CLI_PATH) + " image";
    for (const auto& a : args) command += " " + Quote(a);
    // Without standard error, the JSON can be compared as a whole string; merged, one search
    // covers both streams.
    command += withStderr ? " 2>&1" : " 2>/dev/null";
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    // The pipe is read to its end first, so the program cannot block on a full one. The value is a
    // wait status, not an exit status, hence the macros below.
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Data(const std::string& name) {
    return std::string(PELLOX_TEST_DATA_DIR) + "/image/" + name;
}

// The JSON the command should print, built from an in-process read of the same file.
std::string ExpectedJson(const std::string& path, uint8_t group, uint32_t capacity) {
    auto image = std::make_unique<ProgramImage>();
    image->FilePath = path;
    NoProgress progress;
    // A failed read is not the end here: the fields are printed as the read left them, since the
    // command prints its whole object on failure too.
    const Result read = ReadImageFile(*image, group, capacity, progress);
    // The message goes in without JSON escaping, which holds only while it has no quote or
    // backslash.
    std::string json = std::string("{\"ok\":") + (read.Succeeded() ? "true" : "false") +
                       ",\"message\":" + (read.HasMessage() ? "\"" + read.Text() + "\"" : "null") +
                       ",\"pageCount\":" + std::to_string(image->PageCount) + ",\"pageList\":[";
    for (int i = 0; i < image->PageCount; ++i) {
        json += (i ? "," : "") + std::to_string(image->PageList[i]);
    }
    // The hash covers the first PageCount pages, not the rest of the buffer. The final newline is
    // part of the comparison.
    json += "],\"pl\":" + std::to_string(image->PL) +
            ",\"snAddr\":" + std::to_string(image->SNAddr) +
            ",\"snDate\":" + std::to_string(image->SNDate) +
            ",\"snStar\":" + std::to_string(image->SNStar) +
            ",\"snMax\":" + std::to_string(image->SNMax) + ",\"pagesSha256\":\"" +
            Sha256Hex({image->ImageBuffer.data(), image->PageCount * kImagePageSize}) + "\"}\n";
    return json;
}

// Both sides use the same reader, so this shows that options reach it and that the object is
// formatted well; fixed values are checked in the next test.
TEST(ImageCli, JsonDescribesTheImage) {
    // The row without options pins the command's defaults, kRX1xx and 640. The last row has
    // capacity 0, so its read fails and the failure object is compared.
    struct Case {
        const char* file;
        std::vector<std::string> options;
        uint8_t group;
        uint32_t capacity;
        int status;
    } cases[] = {
        {"params.mot", {}, group::kRX1xx, 640, 0},
        {"srec_cat.hex", {"--group", "0x10"}, group::kRL78, 640, 0},
        {"objcopy.hex", {"--group", "0x11"}, group::kRL78G10, 640, 0},
        {"objcopy_s3.mot", {"--group", "0x32", "--capacity", "0"}, group::kRA6, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args{Data(c.file), "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliRun run = Pellox(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, ExpectedJson(Data(c.file), c.group, c.capacity));
    }
}

TEST(ImageCli, ParameterValuesInJson) {
    CliRun run = Pellox({Data("params.mot"), "--json"});
    ASSERT_EQ(run.status, 0);
    // The comma after a number keeps a longer one with the same first digits from matching.
    EXPECT_NE(run.out.find("\"pl\":74565,"), std::string::npos);           // 0x12345
    EXPECT_NE(run.out.find("\"snAddr\":65280,"), std::string::npos);       // 0xFF00
    EXPECT_NE(run.out.find("\"snStar\":4294967295,"), std::string::npos);  // absent
    // A page number is the address divided by 256: 0x2000 gives 32 and 0xFF00 gives 255.
    EXPECT_NE(run.out.find("\"pageList\":[32,33,34,35,36,37,38,255]"), std::string::npos);
}

// Neighbouring pages are joined: 32 to 38 become one range ending at 38 x 256 + 255 = 0x26FF,
// while page 255 stands alone and takes the singular.
TEST(ImageCli, TextNamesRangesAndParameters) {
    CliRun run = Pellox({Data("params.mot")});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Pages: 8\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0x00002000-0x000026FF  (7 pages)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0x0000FF00-0x0000FFFF  (1 page)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("PL:     0x00012345"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("SNStar: none"), std::string::npos) << run.out;
}

TEST(ImageCli, BinaryFirmwareFile) {
    CliRun run = Pellox({Data("sample.bin"), "--binary", "--json"});
    EXPECT_EQ(run.status, 0);
    // 1500 bytes: five whole pages and a partial sixth.
    EXPECT_NE(run.out.find("\"pageCount\":6,"), std::string::npos) << run.out;
}

TEST(ImageCli, FailuresAndTheSizeLimit) {
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char pattern[] = "/tmp/pellox-image-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    std::string big = dir + "/big.mot";
    std::string limit = dir + "/limit.mot";
    // The two sizes sit on either side of the limit: 3000000 bytes are still read, one more is
    // refused.
    for (auto [path, size] : {std::pair{big, 3000001}, std::pair{limit, 3000000}}) {
        FILE* f = std::fopen(path.c_str(), "w");  // NUL bytes: one line, no record
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        // Lengthens the empty file to its size; the added bytes read as zero.
        ASSERT_EQ(truncate(path.c_str(), size), 0);
    }

    // Status 1 means the file was refused, 2 that the command line was wrong. The file at the
    // limit counts as success though it holds no record.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string output;  // a part of standard output and standard error
    } cases[] = {
        {{big}, 1, "Selected file is too large!"},
        {{big, "--json"}, 1, "\"message\":\"Selected file is too large!\""},
        {{limit, "--json"}, 0, "\"ok\":true"},
        {{dir + "/missing.mot"}, 1, "Can not open file!"},
        {{Data("objcopy_s3.mot"), "--capacity", "0"}, 1, "CodeSize Over!"},
        {{}, 2, "FILE missing"},
        {{Data("params.mot"), "--group", "0x99"}, 2, "--group needs"},
        {{Data("params.mot"), "--capacity", "lots"}, 2, "--capacity needs"},
        {{Data("params.mot"), "--bogus"}, 2, "unknown option"},
        {{Data("params.mot"), Data("params.mot")}, 2, "only one FILE"},
        {{"--help"}, 0, "usage: pellox image FILE"},
    };
    for (const auto& c : cases) {
        // One row has no arguments, and its first element must not be touched.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        CliRun run = Pellox(c.args, /*withStderr=*/true);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_NE(run.out.find(c.output), std::string::npos) << run.out;
    }
    std::filesystem::remove_all(dir);
}

TEST(ImageCli, CheckListsTheBrokenLinesAndExitsWithOne) {
    const std::string path = ::testing::TempDir() + "pellox_check_" + std::to_string(::getpid());
    {
        // The inner block closes the stream, so the text is in the file before the program opens
        // it.
        std::ofstream out(path);
        out << ":0400000001020304F2\n:0400000001020304F3\n:00000001FF\n:0100100041AE\n";
    }
    auto broken = testing::RunProcess(PELLOX_CLI_PATH, {"image", "--check", path});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.out,
              "line 2: checksum 0xF3, expected 0xF2\n"
              "line 2: data at 0x00000000 overlaps data of line 1\n"
              "line 4: data after the end record of line 3\n");
    auto json = testing::RunProcess(PELLOX_CLI_PATH, {"image", "--check", "--json", path});
    EXPECT_EQ(json.exitCode, 1);
    // A search backwards from position 0 can match only at the start, so this compares the
    // beginning of the object and leaves the wording of the problems open.
    EXPECT_EQ(json.out.rfind("{\"ok\":false,\"problems\":[{\"line\":2,\"problem\":", 0), 0u)
        << json.out;
    std::remove(path.c_str());

    auto good = testing::RunProcess(
        PELLOX_CLI_PATH, {"image", "--check", PELLOX_TEST_DATA_DIR "/image/objcopy.hex"});
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.out, "No problems found.\n");
}

}  // namespace
}  // namespace pellox
