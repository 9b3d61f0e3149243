// Erase and Write end to end: the core with the real CSerialPort against a simulated box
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

// The block dialog as a user who ticks some rows (or none) and presses OK, or cancels.
class ScriptedBlocks final : public BlockSelector {
public:
    bool Run(BlockSelection& selection) override {
        ++runs;
        if (cancel) return false;
        for (std::size_t row : rows) selection.SetChecked(row, true);
        return selection.Accept(sink);
    }
    std::vector<std::size_t> rows;
    bool cancel = false;
    int runs = 0;
    RecordingMessages sink;
};

// The file-open dialog answering with one path, and a loading dialog that reads at once.
class PathDialog final : public FileDialog {
public:
    std::optional<std::string> Open(const OpenFileRequest&) override { return path; }
    std::optional<std::string> path;
};
class InstantLoading final : public LoadingDialog {
public:
    bool Run(const ImageRead& read) override {
        NoProgress progress;
        ++runs;
        return read(progress);
    }
    int runs = 0;
};

class OperationFixture : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        OpenPort();
        app->programmer.programmerCapacity = 2048;
        monitor = std::make_unique<OperationMonitor>(*app, loop);
        erase = std::make_unique<EraseOperation>(*app);
        write = std::make_unique<WriteOperation>(*app);
        monitor->Attach(op::kErase, *erase);
        monitor->Attach(op::kWrite, *write);
        chooser = std::make_unique<DialogImageChooser>(*app, files, loading);
    }
    void TearDown() override {
        chooser.reset();
        monitor.reset();
        erase.reset();
        write.reset();
        for (const std::string& path : tempFiles) std::remove(path.c_str());
        SimFixture::TearDown();
    }

    // Puts a target of `config` on the box and connects it with the program's own Connect,
    // which leaves its flash map in the session settings; false after a failed Connect.
    // The frames of the Connect go from the box's log into connectFrames.
    bool Connect(const sim::TargetConfig& config);
    bool Connect(sim::TargetKind kind) { return Connect(sim::TargetConfig::Default(kind)); }

    // Ticks by hand: one send tick, then answer ticks until the reply has been taken
    // (waiting, bounded, for it to arrive). Returns false when no reply came.
    void SendTick() { monitor->Tick(kMonitorTimerId); }
    bool AnswerTick();
    // Runs the operation by hand to its end, recording the progress after each answer.
    // Returns the number of ticks it took.
    int RunByHand(std::vector<int>* positions = nullptr, int maxSteps = 100000);
    // Runs the operation on a real 1 ms timer until the monitor stops (bounded).
    bool RunTimed(int limitMs = 30000);

    // Frames the box received since the last ClearLog, with these codes.
    std::vector<Bytes> Frames(std::set<uint8_t> codes = {});
    std::string WriteTempFile(const std::string& name, const std::string& content);

    std::shared_ptr<sim::FlashTarget> target;
    std::vector<Bytes> connectFrames;
    TickLoop loop;
    std::unique_ptr<OperationMonitor> monitor;
    std::unique_ptr<EraseOperation> erase;
    std::unique_ptr<WriteOperation> write;
    ScriptedBlocks blocks;
    PathDialog files;
    InstantLoading loading;
    std::unique_ptr<DialogImageChooser> chooser;
    std::vector<std::string> tempFiles;
};

}  // namespace pellox::testing
