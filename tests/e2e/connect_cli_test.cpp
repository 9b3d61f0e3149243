// pellox info as a user runs it, against the in-process simulator or pellox-sim.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/process.h"

namespace pellox {
namespace {

using testing::BackgroundProcess;
using testing::RunProcess;

// Runs the pellox program as a child process and checks what a calling script would see: the exit
// code, standard output and standard error. One test connects to pellox-sim in a second process;
// the others use the simulator behind --simulate or fail on their arguments alone. Exit code 0
// means success, 1 a Connect that failed and 2 bad usage. Where only a part of the output matters
// it is matched by this substring search, so the text around it may change freely.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The 68 blocks are 64 code blocks of 2 KB (0x20000 / 0x800) and 4 data blocks of 1 KB (0x1000 /
// 0x400). Device code 0x10000A is what gives the 2 KB code blocks.
TEST(CliInfo, PrintsTheDescriptionAndTheBlockTable) {
    auto r = RunProcess(PELLOX_CLI_PATH,
                        {"info", "--simulate", "--device-code", "0x10000A", "--code-flash-end",
                         "0x1FFFF", "--data-flash-end", "0xF1FFF", "--device-name", "R5F1TEST01"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With position 0, rfind can match only at the very start, so this pins the first seven lines
    // and their order.
    EXPECT_EQ(r.out.rfind("MCU Type: RL78_R5F1TEST01\n"
                          "Code Flash Start Address:\t0x00000\n"
                          "Code Flash End Address:\t0x1FFFF\n"
                          "Data Flash Start Address:\t0xF1000\n"
                          "Data Flash End Address:\t0xF1FFF\n"
                          "Blocks: 68\n"
                          "EB0\t0x00000\t0x7FF\n",
                          0),
              0u)
        << r.out;
    // Matching EB63 and DB0 in one string proves that the data blocks follow the last code block
    // directly and are numbered from 0 again.
    EXPECT_TRUE(Has(r.out, "\nEB63\t0x1F800\t0x1FFFF\nDB0\t0xF1000\t0xF13FF\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nDB3\t0xF1C00\t0xF1FFF\n")) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(CliInfo, JsonAgainstPelloxSimInAnotherProcess) {
    BackgroundProcess sim(PELLOX_SIM_PATH,
                          {"--quiet", "--target", "rl78g10", "--code-flash-end", "0x3FF"});
    ASSERT_TRUE(sim.Started());
    // The simulator's first output line names its device, so it must be read before pellox can be
    // given a --port.
    std::string device = sim.ReadLine();
    ASSERT_FALSE(device.empty());
    auto r =
        RunProcess(PELLOX_CLI_PATH, {"info", "--port", device, "--group", "rl78g10", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "\"connected\":true")) << r.out;
    EXPECT_TRUE(Has(r.out, "\"group\":\"RL78G10/R7F80xx\"")) << r.out;
    // Inside JSON the line ends and tabs arrive as backslash escapes, which is why the backslashes
    // are doubled here.
    EXPECT_TRUE(Has(r.out,
                    "\"mcuInfo\":\"MCU Type: RL78G10/80X\\nCode Flash Start Address:\\t0x000\\n"
                    "Code Flash End Address:\\t0x3FF\\nData FLash: None \\n\""))
        << r.out;
    // JSON carries addresses as decimal numbers, 0x3FF being 1023. The bracket right after EB0
    // proves that it is the sole block.
    EXPECT_TRUE(Has(r.out, "\"blocks\":[{\"name\":\"EB0\",\"start\":0,\"end\":1023}],")) << r.out;
    EXPECT_TRUE(Has(r.out, "{\"ok\":true,")) << r.out;

    // The same box refuses a group it does not have.
    auto wrong = RunProcess(PELLOX_CLI_PATH, {"info", "--port", device, "--group", "rl78"});
    // rl78 is a known group, so the arguments pass and the refusal comes from the box: 1, not 2.
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(Has(wrong.err, "Target board connect error!")) << wrong.err;
}

TEST(CliInfo, FailedConnectExitsWithOneAndItsMessageOnStandardError) {
    // The last case describes 16 MB of code flash, more blocks than the block table holds, so
    // Connect fails although the box answers.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--fault", "silent:0x60"}, "Target board connect is abnormal!"},
        {{"--fault", "status:0x63"}, "Target board connect error!"},
        {{"--group", "rx61x", "--target", "rx61x", "--target-id-code",
          "FFFFFFFFFFFFFFFFFFFFFFFFFFFF1234"},
         "ID code error!"},
        {{"--code-flash-end", "0xFFFFFF"}, "Target board connect is abnormal!"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"info", "--simulate"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = RunProcess(PELLOX_CLI_PATH, args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        // Compared whole, not searched: standard error may hold nothing but the message and one
        // line end.
        EXPECT_EQ(r.err, std::string(c.message) + "\n");
        EXPECT_TRUE(r.out.empty()) << r.out;
        // With --json the same failure keeps its exit code, but the message moves into the object
        // on standard output.
        args.push_back("--json");
        auto json = RunProcess(PELLOX_CLI_PATH, args);
        EXPECT_EQ(json.exitCode, 1);
        EXPECT_TRUE(Has(json.out, std::string("\"connected\":false")));
        EXPECT_TRUE(Has(json.out, std::string("\"message\":\"") + c.message + "\"")) << json.out;
    }
}

TEST(CliInfo, BadUsageExitsWithTwoBeforeTalkingToTheBox) {
    struct Case {
        std::vector<std::string> args;
        const char* err;  // part of standard error
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--group", "rl79"}, "unknown group 'rl79'"},
        {{"--supply", "12V"}, "bad supply"},
        {{"--group", "rl78g10", "--mode", "sci"}, "always uses FINE Mode"},
        {{"--group", "rl78", "--bit-rate", "9600"}, "115200, 250000 or 500000"},
        {{"--group", "rx1xx", "--id-code", "12G4"}, "Please input with HEX format!"},
        {{"--group", "rx1xx", "--clock", "21"}, "Please input external clock 1 ~ 20MHz!"},
        {{"--simulate", "--target", "rx61x", "--code-flash-end", "5"}, "describe rl78 and rl78g10"},
        {{"--target", "rl78"}, "use it with --simulate"},
    };
    for (const auto& c : cases) {
        // Unlike the failed connects above, nothing adds --simulate here, so the error has to come
        // from checking the arguments.
        std::vector<std::string> args{"info"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = RunProcess(PELLOX_CLI_PATH, args);
        EXPECT_EQ(r.exitCode, 2) << c.err;
        EXPECT_TRUE(Has(r.err, c.err)) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    auto help = RunProcess(PELLOX_CLI_PATH, {"info", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(Has(help.out, "--group"));
    // The simulated box's settings are told in one place, and the help fits a terminal.
    EXPECT_FALSE(Has(help.out, "--target KIND")) << help.out;
    EXPECT_TRUE(Has(help.out, "pellox help simulate")) << help.out;
    for (const char* command : {"info", "erase", "write", "load", "firmware", "probe"}) {
        auto h = RunProcess(PELLOX_CLI_PATH, {command, "--help"});
        // Counting line ends limits each command's help to 60 lines.
        EXPECT_LE(std::count(h.out.begin(), h.out.end(), '\n'), 60) << command << "\n" << h.out;
    }
    auto simulate = RunProcess(PELLOX_CLI_PATH, {"help", "simulate"});
    EXPECT_EQ(simulate.exitCode, 0);
    EXPECT_TRUE(Has(simulate.out, "--target KIND")) << simulate.out;
    EXPECT_TRUE(Has(simulate.out, "--fault")) << simulate.out;
}

}  // namespace
}  // namespace pellox
