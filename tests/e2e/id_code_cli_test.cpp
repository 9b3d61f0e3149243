// The ID code is a secret: pellox takes it from a file, standard input or the environment,
// warns when it comes on the command line, and never prints it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/process.h"

namespace pellox {
namespace {

using testing::ProcessInput;
using testing::RunProcess;

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class IdCodeCli : public ::testing::Test {
protected:
    void SetUp() override {
        path = ::testing::TempDir() + "pellox_id_code_" + std::to_string(::getpid());
        std::ofstream(path) << kCode << "\r\nsecond line\n";
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string path;
};

// Every way of giving the code, with each command that connects: the code is in no output,
// and only the command line draws the warning.
TEST_F(IdCodeCli, TheCodeIsInNoOutputAndTheCommandLineWarns) {
    struct Way {
        const char* name;
        std::vector<std::string> args;
        ProcessInput input;
        bool warns;
    };
    const std::vector<Way> ways = {
        {"file", {"--id-code-file", path}, {}, false},
        {"standard input", {"--id-code-file", "-"}, {std::string(kCode) + "\n", {}}, false},
        {"environment", {}, {std::nullopt, {{"PELLOX_ID_CODE", kCode}}}, false},
        {"command line", {"--id-code", kCode}, {}, true},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"info", "--json"},
        {"erase", "--all", "--json"},
        {"write", PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot", "--json"},
    };
    for (const Way& way : ways) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(way.name) + " / " + command[0]);
            std::vector<std::string> args = command;
            // The simulated RA target takes only this code.
            args.insert(args.end(), {"--simulate", "--group", "ra6", "--target-id-code", kCode});
            args.insert(args.end(), way.args.begin(), way.args.end());
            auto r = RunProcess(PELLOX_CLI_PATH, args, way.input, 60000);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_FALSE(Has(r.out + r.err, kCode)) << r.out << r.err;
            EXPECT_FALSE(Has(r.out + r.err, "0123456789abcdef")) << r.out << r.err;
            EXPECT_EQ(Has(r.err, "--id-code shows the ID code to every user"), way.warns) << r.err;
            if (way.warns)
                EXPECT_TRUE(Has(r.err, "--id-code-file") && Has(r.err, "PELLOX_ID_CODE"));
        }
    }
}

// A well-formed code that the target does not take ends Connect with its message.
TEST_F(IdCodeCli, AWrongCodeIsRefusedByTheTarget) {
    auto r =
        RunProcess(PELLOX_CLI_PATH, {"write", PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot",
                                     "--simulate", "--group", "ra6", "--target-id-code",
                                     "FFEEDDCCBBAA99887766554433221100", "--id-code-file", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Has(r.err, "Target board connect is abnormal!")) << r.err;
    EXPECT_FALSE(Has(r.out + r.err, kCode));
}

// The wizard's rules judge a code however it came; its refusal names no code.
TEST_F(IdCodeCli, EveryWayIsCheckedByTheWizardsRules) {
    const std::string tooLong = std::string(kCode) + "0";
    { std::ofstream(path) << tooLong << "\n"; }
    const std::vector<std::pair<std::vector<std::string>, ProcessInput>> ways = {
        {{"--id-code-file", path}, {}},
        {{"--id-code-file", "-"}, {tooLong, {}}},
        {{}, {std::nullopt, {{"PELLOX_ID_CODE", tooLong}}}},
        {{"--id-code", tooLong}, {}},
    };
    for (const auto& [way, input] : ways) {
        std::vector<std::string> args{"info", "--simulate", "--group", "ra6"};
        args.insert(args.end(), way.begin(), way.end());
        auto r = RunProcess(PELLOX_CLI_PATH, args, input);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_TRUE(Has(r.err, "the ID code has at most 32 characters")) << r.err;
        EXPECT_FALSE(Has(r.out + r.err, tooLong)) << r.err;
    }
    // Given twice, or from a file that cannot be read: bad usage, naming the file only.
    auto twice = RunProcess(PELLOX_CLI_PATH, {"info", "--simulate", "--group", "rx1xx",
                                              "--id-code-file", path, "--id-code", kCode});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_TRUE(Has(twice.err, "give the ID code once")) << twice.err;
    auto missing = RunProcess(PELLOX_CLI_PATH, {"info", "--simulate", "--group", "rx1xx",
                                                "--id-code-file", "/nonexistent/id"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(Has(missing.err, "cannot read the ID code from '/nonexistent/id'")) << missing.err;
    // An RL78 target takes no ID code: the environment is left aside for it.
    auto rl78 = RunProcess(PELLOX_CLI_PATH, {"info", "--simulate"},
                           ProcessInput{std::nullopt, {{"PELLOX_ID_CODE", kCode}}});
    EXPECT_EQ(rl78.exitCode, 0) << rl78.err;
}

}  // namespace
}  // namespace pellox
