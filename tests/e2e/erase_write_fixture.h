// Erase and Write end to end: the core with the real SerialPort against a simulated box
// and a target with flash memory, connected by the program's own Connect. The RX1xx-RX2xx
// and RX61x-RX64x Connect ends in the program and erase state; a test of Erase's and
// Write's own preparation clears ProgramStateEntered after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "image/file_choice.h"
#include "operations/block_selection.h"
#include "operations/erase.h"
#include "operations/operation_monitor.h"
#include "operations/tick_loop.h"
#include "operations/write.h"
#include "sim/target.h"
#include "support/sim_fixture.h"

namespace pellox::testing {

using Bytes = std::vector<uint8_t>;

class OperationFixture : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        OpenPort();
        box->programmer.programmerCapacity = 2048;
        monitor = &Presenter().Monitor();
    }
    void TearDown() override {
        monitor = nullptr;
        for (const std::string& path : tempFiles) std::remove(path.c_str());
        SimFixture::TearDown();
    }

    // Puts a target of `config` on the box and connects it with the program's own Connect,
    // through the window's button with the wizard's choices for its group, which leaves its
    // flash map in the session settings; false after a failed Connect. The frames of the
    // Connect go from the box's log into connectFrames.
    bool Connect(const sim::TargetConfig& config);
    bool Connect(sim::TargetKind kind) { return Connect(sim::TargetConfig::Default(kind)); }
    // Connect through the window's button, with the wizard's choices for `group`.
    bool ConnectWithGroupWizard(uint8_t group);

    // Ticks by hand: one send tick, then answer ticks until the reply has been taken
    // (waiting, bounded, for it to arrive). Returns false when no reply came.
    void SendTick() { monitor->Tick(); }
    bool AnswerTick();
    // Runs the operation by hand to its end, recording the progress after each answer.
    // Returns the number of ticks it took.
    int RunByHand(std::vector<int>* positions = nullptr, int maxSteps = 100000);
    // Runs the operation on a real 1 ms timer until the monitor stops (bounded).
    bool RunTimed(int limitMs = 30000);

    // Frames the box received since the last ClearLog, with these codes.
    std::vector<Bytes> Frames(std::set<uint8_t> codes = {});
    std::string WriteTempFile(const std::string& name, const std::string& content);

    std::vector<Bytes> connectFrames;
    OperationMonitor* monitor = nullptr;  // the presenter's
    std::vector<std::string> tempFiles;
};

}  // namespace pellox::testing
