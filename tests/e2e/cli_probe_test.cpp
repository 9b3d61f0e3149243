// The programs as a user runs them: pellox-sim in one process, pellox in another.
#include <gtest/gtest.h>

#include "support/process.h"

namespace pellox {
namespace {

using testing::BackgroundProcess;
using testing::RunProcess;

TEST(CliProbe, FindsTheSimulatorOfAnotherProcess) {
    struct Case {
        std::vector<std::string> simArgs;
        int exitCode;
        const char* message;
    } cases[] = {
        {{}, 0, "Pellox is OK!"},
        {{"--firmware-ready", "0"}, 1, "Please upgrade the firmware!"},
        {{"--wrong-signature"}, 1, "Pellox is unnormal!"},
    };
    for (const auto& c : cases) {
        auto args = c.simArgs;
        args.push_back("--quiet");
        BackgroundProcess sim(PELLOX_SIM_PATH, args);
        ASSERT_TRUE(sim.Started());
        std::string device = sim.ReadLine();
        ASSERT_FALSE(device.empty());
        auto r = RunProcess(PELLOX_CLI_PATH, {"probe", "--port", device});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.message;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

TEST(CliProbe, SimulateStartsABoxInsideTheProgramAndListsItFirst) {
    auto ports = RunProcess(PELLOX_CLI_PATH, {"ports", "--simulate"});
    EXPECT_EQ(ports.exitCode, 0);
    EXPECT_EQ(ports.out.rfind("/dev/pts/", 0), 0u) << ports.out;

    auto json = RunProcess(PELLOX_CLI_PATH, {"probe", "--simulate", "--capacity", "256", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_NE(json.out.find("\"outcome\":\"ready\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"capacityKb\":640"), std::string::npos) << json.out;
}

TEST(CliProbe, BadUsageExitsWithTwo) {
    EXPECT_EQ(RunProcess(PELLOX_CLI_PATH, {"probe", "--bogus"}).exitCode, 2);
    EXPECT_EQ(RunProcess(PELLOX_CLI_PATH, {"probe", "--capacity", "10"}).exitCode, 2);
    EXPECT_EQ(RunProcess(PELLOX_CLI_PATH, {"nosuchcommand"}).exitCode, 2);
    auto help = RunProcess(PELLOX_CLI_PATH, {"probe", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--simulate"), std::string::npos);
}

}  // namespace
}  // namespace pellox
