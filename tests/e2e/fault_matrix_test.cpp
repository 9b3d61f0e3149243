// The fault table of docs/reliability.md on the real serial port: a few rows per operation
// (the first that ends in success, the first that fails, the first in which the box goes
// away, and the first whose Disconnect the box refuses) run the pellox program as a process against
// the simulated box on a pseudo-terminal, as witnesses that the in-process runs of the whole table
// (tests/cli/fault_table_test.cpp) hold on a real terminal device with real time.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <utility>

#include "sim/pty_simulator.h"
#include "support/fault_table.h"
#include "support/process.h"

namespace pellox::testing {
namespace {

std::vector<FaultRow> Witnesses() {
    std::vector<FaultRow> rows;
    std::set<std::pair<std::string, std::string>> taken;  // operation, kind of row
    for (const FaultRow& row : FaultTable()) {
        // The Disconnect's supply frame refused after a job that succeeded: exit status 1,
        // and "ok" false in the JSON.
        const bool disconnectRefused = row.reply == 0x30 && row.operation != "Connect";
        const std::string kind = row.fault == "gone" ? "gone"
                                 : disconnectRefused ? "disconnect refused"
                                 : row.exitCode == 0 ? "success"
                                                     : "failure";
        if (taken.insert({row.operation, kind}).second) rows.push_back(row);
    }
    return rows;
}

class FaultMatrix : public ::testing::TestWithParam<FaultRow> {};

TEST_P(FaultMatrix, OnAPseudoTerminal) {
    const FaultRow& row = GetParam();
    FaultRun run(row, ::testing::TempDir());
    ASSERT_EQ(run.Problem(), "");

    sim::PtySimulator simulator;
    simulator.WithBox([&](sim::Box& box) { box.AddTarget(run.target); });
    simulator.AddFault(*run.fault);
    ASSERT_TRUE(simulator.Start());
    std::vector<std::string> args = run.args;
    args.insert(args.end(), {"--port", simulator.DevicePath()});

    const auto started = std::chrono::steady_clock::now();
    const auto r = RunProcess(PELLOX_CLI_PATH, args, 60000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // What the box did is read once it has sent everything it was going to.
    simulator.WaitUntilQuiet(2000);
    simulator.WithBox(
        [&](const sim::Box& box) { run.Check(r.exitCode, r.out, r.err, seconds, box); });
    if (row.fault == "gone") {
        EXPECT_TRUE(simulator.Unplugged());
    }
}

INSTANTIATE_TEST_SUITE_P(Witnesses, FaultMatrix, ::testing::ValuesIn(Witnesses()),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                             return FaultRowName(info.param);
                         });

}  // namespace
}  // namespace pellox::testing
