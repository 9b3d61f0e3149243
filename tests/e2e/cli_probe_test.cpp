// The programs as a user runs them: pellox-sim in one process, pellox in another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "link/serial_port.h"
#include "sim/pty_simulator.h"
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

// The port list tells what the system knows of each port; a pseudo-terminal has no USB
// ids, so no udev rule can name the simulated box, and the command says so.
TEST(CliProbe, PortDetailsAndNoUdevRuleForAPseudoTerminal) {
    auto ports = RunProcess(PELLOX_CLI_PATH, {"ports", "--simulate"});
    ASSERT_EQ(ports.exitCode, 0);
    const std::string first = ports.out.substr(0, ports.out.find('\n'));
    EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), 5) << first;
    EXPECT_NE(first.find("\t-\t-\t-\t-\t"), std::string::npos) << first;
    auto json = RunProcess(PELLOX_CLI_PATH, {"ports", "--simulate", "--json"});
    EXPECT_NE(json.out.find("\"usbId\":null"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"mayOpen\":true"), std::string::npos) << json.out;

    auto rule = RunProcess(PELLOX_CLI_PATH, {"udev-rule", "--simulate"});
    EXPECT_EQ(rule.exitCode, 1);
    EXPECT_TRUE(rule.out.empty()) << rule.out;
    EXPECT_NE(rule.err.find("has no USB vendor and product id"), std::string::npos) << rule.err;
}

TEST(CliProbe, BadUsageExitsWithTwo) {
    EXPECT_EQ(RunProcess(PELLOX_CLI_PATH, {"probe", "--bogus"}).exitCode, 2);
    EXPECT_EQ(RunProcess(PELLOX_CLI_PATH, {"probe", "--capacity", "10"}).exitCode, 2);
    EXPECT_EQ(RunProcess(PELLOX_CLI_PATH, {"nosuchcommand"}).exitCode, 2);
    auto help = RunProcess(PELLOX_CLI_PATH, {"probe", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--simulate"), std::string::npos);
}

// A port the user may not open, or that another program holds, is named on standard error
// with the cure; the outcome stays the window's ("Can not find Pellox!").
TEST(CliProbe, NamesAPortRefusedForPermissionOrInUse) {
    sim::PtySimulator box;
    ASSERT_TRUE(box.Start());
    const std::string device = box.DevicePath();

    SerialPort holder;
    ASSERT_TRUE(holder.Open(device, Port::kBoxBitRate));
    auto busy = RunProcess(PELLOX_CLI_PATH, {"probe", "--port", device});
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_NE(busy.out.find("Can not find Pellox!"), std::string::npos) << busy.out;
    EXPECT_NE(busy.err.find(device + ": in use by another program"), std::string::npos) << busy.err;
    holder.Close();

    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run pellox as a user without access";
    // A terminal belongs to root and the tty group: the user "nobody" may not open it.
    const std::vector<std::string> asNobody{"--reuid=65534", "--regid=65534", "--clear-groups",
                                            PELLOX_CLI_PATH};
    auto args = asNobody;
    args.insert(args.end(), {"probe", "--port", device});
    auto probe = RunProcess("/usr/bin/setpriv", args);
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_NE(probe.out.find("Can not find Pellox!"), std::string::npos) << probe.out;
    EXPECT_NE(probe.err.find(device + ": permission denied: "), std::string::npos) << probe.err;
    args = asNobody;
    args.insert(args.end(), {"ports", "--port", device});
    auto ports = RunProcess("/usr/bin/setpriv", args);
    EXPECT_EQ(ports.exitCode, 0);
    EXPECT_EQ(ports.out.rfind(device + "\t", 0), 0u) << ports.out;
    EXPECT_NE(ports.out.find("\tno permission\n"), std::string::npos) << ports.out;
    EXPECT_NE(ports.err.find(device + ": permission denied"), std::string::npos) << ports.err;
    EXPECT_TRUE(box.FramesReceived().empty());
}

}  // namespace
}  // namespace pellox
