// Every fault the simulated box can inject, on the replies of the exchange a row names, for
// the target group it names, run through the pellox command line as a user runs it, in the
// test's process against a simulated box behind the in-process port: the programs' own code,
// on the port's clock, so that no real budget is waited out. The cases are the table of
// docs/reliability.md, read whole: each row is a test of its own, so a row added to the page
// runs without a change here. A few rows per operation also run on a pseudo-terminal
// (tests/e2e/fault_matrix_test.cpp).
#include "support/fault_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "cli/run_pellox.h"

namespace pellox::testing {
namespace {

TEST(FaultTable, EveryRowNamesATargetAFaultAndAnOperation) {
    std::map<std::string, int> perTarget;
    ASSERT_FALSE(FaultTable().empty());
    for (const FaultRow& row : FaultTable()) {
        SCOPED_TRACE("line " + std::to_string(row.line));
        EXPECT_TRUE(FaultOf(row)) << row.fault;
        EXPECT_TRUE(TargetKindOf(row.target)) << row.target;
        EXPECT_NE(std::find(TableOperations().begin(), TableOperations().end(), row.operation),
                  TableOperations().end())
            << row.operation;
        EXPECT_GE(row.reply, 0x00);
        EXPECT_LE(row.reply, 0xFF);
        ++perTarget[row.target];
    }
    for (const char* target :
         {"RL78", "RL78G10", "RX1xx-RX2xx", "RX61x-RX64x", "RX65x-RX72x", "RA"})
        EXPECT_GT(perTarget[target], 0) << target;
}

class FaultTableRow : public ::testing::TestWithParam<FaultRow> {};

TEST_P(FaultTableRow, InProcess) {
    const FaultRow& row = GetParam();
    FaultRun run(row, ::testing::TempDir());
    ASSERT_EQ(run.Problem(), "");

    auto simulator = std::make_shared<InProcessSimulator>();
    simulator->box.AddTarget(run.target);
    simulator->box.AddFault(*run.fault);
    std::vector<std::string> args = run.args;
    args.push_back("--simulate");
    const PelloxRun r = RunPellox(args, simulator);
    // The whole run on the port's clock: start-up takes none of it.
    const double seconds = static_cast<double>(simulator->port.NowUs()) / 1e6;
    run.Check(r.exitCode, r.out, r.err, seconds, simulator->box);
    if (row.fault == "gone") {
        EXPECT_TRUE(simulator->port.Unplugged());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTableRow, ::testing::ValuesIn(FaultTable()),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                             return FaultRowName(info.param);
                         });

}  // namespace
}  // namespace pellox::testing
