// The fault table of docs/reliability.md as test cases: each row names a target, a fault on
// the replies to one command, the operation run through the pellox program, and what must
// come of it. The table runs whole in the process (tests/cli/fault_table_test.cpp, on the
// in-process port's clock) and a few rows per operation run on a pseudo-terminal as
// end-to-end witnesses (tests/e2e/fault_matrix_test.cpp). What both check lives here.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/box.h"
#include "sim/box_store.h"
#include "sim/target.h"

namespace pellox::testing {

struct FaultRow {
    std::size_t line = 0;  // in the page, for the test's name
    std::string target, fault;
    int reply = -1;  // the command code whose replies the fault spoils
    std::string operation;
    int after = 0;
    std::string message;
    int exitCode = 0;
    int withinSeconds = 0;
};

// Every row of the table (read once); a row that cannot be read keeps its place with an
// empty fault, so that its test fails and names it.
const std::vector<FaultRow>& FaultTable();
// "docs/reliability.md line 57" in a test's messages.
void PrintTo(const FaultRow& row, std::ostream* out);
// "line_57_RX61x_64x_pieces_0x0B_Connect"
std::string FaultRowName(const FaultRow& row);

// The fault a row names, on its reply code and after its count; nullopt for an unknown name.
std::optional<sim::Fault> FaultOf(const FaultRow& row);
// The simulated target of a row's target name; nullopt for an unknown name.
std::optional<sim::TargetKind> TargetKindOf(const std::string& target);
// The operations the table knows.
const std::vector<std::string>& TableOperations();

// What a row runs: the simulated target (every block holding data for an Erase, so that
// the blocks reached show) and the file of a Write or Load (3000 bytes that differ from page
// to page, across a block boundary of the code flash).
class FaultRun {
public:
    // The files are made under `folder` and removed with the object.
    FaultRun(const FaultRow& row, const std::string& folder);
    ~FaultRun();
    FaultRun(const FaultRun&) = delete;
    FaultRun& operator=(const FaultRun&) = delete;

    std::shared_ptr<sim::FlashTarget> target;
    // The row's fault, on its reply code and after its count.
    std::optional<sim::Fault> fault;
    // The pellox command line of the row without its connection options, ending in --json.
    std::vector<std::string> args;

    // Why the row cannot run (a fault, target or operation the table does not know); empty
    // when it can.
    std::string Problem() const;

    // After the run: the outcome, its JSON agreeing with the exit status, and that the fault
    // reached the wire. A run that exited 0 must be borne out by what reached the target or
    // the box's store; a failure of that kind is reported as "FALSE SUCCESS", which no retry
    // ever hides (tools/run-tests.sh).
    void Check(int exitCode, const std::string& out, const std::string& err, double seconds,
               const sim::Box& box) const;

private:
    const FaultRow& row_;
    std::vector<uint8_t> data_;
    uint32_t fileAddress_ = 0;
    std::vector<std::string> files_;
};

}  // namespace pellox::testing
