// A simulated box on a pseudo-terminal, the state of one box wired to it, and the main
// window's presenter over that box with dialogs the test answers, for end-to-end tests that
// go through the real SerialPort.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/main_presenter.h"
#include "operations/box.h"
#include "operations/tick_loop.h"
#include "sim/pty_simulator.h"
#include "sim/target.h"
#include "support/recording_messages.h"
#include "support/sim_pauser.h"
#include "support/test_dialogs.h"

namespace pellox::testing {

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        simulator = std::make_unique<sim::PtySimulator>(BoxSettings());
        ASSERT_TRUE(simulator->Start());
        pauser.StopWatching();  // a test may set the fixture up again (a fresh box)
        pauser.Watch(*simulator);
        presenter.reset();
        box = std::make_unique<Box>(&pauser);
    }
    void TearDown() override {
        presenter.reset();
        box.reset();
        pauser.StopWatching();
        simulator.reset();
    }
    virtual sim::BoxSettings BoxSettings() { return {}; }

    // Opens the box's port on the simulator at the box's rate.
    void OpenPort() { ASSERT_TRUE(box->port.Open(simulator->DevicePath(), Port::kBoxBitRate)); }
    // Puts a target made from `config` on the box and opens the port, as discovery leaves it.
    void Target(sim::TargetConfig config) {
        target = std::make_shared<sim::FlashTarget>(std::move(config));
        simulator->WithBox([this](sim::Box& b) { b.AddTarget(target); });
        OpenPort();
    }
    // The frames the box received, of `code` or all; their codes.
    std::vector<sim::Bytes> Wire(std::optional<uint8_t> code = std::nullopt) const {
        std::vector<sim::Bytes> frames;
        for (const sim::Frame& f : simulator->FramesReceived())
            if (!code || f.code == *code) frames.push_back(f.bytes);
        return frames;
    }
    std::vector<uint8_t> Codes() const {
        std::vector<uint8_t> codes;
        for (const sim::Frame& f : simulator->FramesReceived()) codes.push_back(f.code);
        return codes;
    }
    // The code of the step at which the window's Connect failed: the last frame before the
    // supply frame that switches the supply off again; 0 when the frames do not end so.
    uint8_t FailedStep() const {
        const std::vector<uint8_t> codes = Codes();
        if (codes.size() < 2 || codes.back() != 0x30) return 0;
        return codes[codes.size() - 2];
    }

    // The main window's presenter over the box, made at its first use with the fixture's
    // dialogs and the tick loop as its timers. Its wizard is the one `wizardRunner` points
    // at when it runs.
    MainPresenter& Presenter() {
        if (!presenter) {
            presenter = std::make_unique<MainPresenter>(
                *box, PresenterDialogs{wizardSlot, blocks, files, loading, messages}, loop);
        }
        return *presenter;
    }
    WindowModel& Window() { return Presenter().Window(); }
    // Records the bar's positions as the window shows them from now on, each change once.
    void RecordPositions() {
        Window().listener = [this] {
            if (positions.empty() || positions.back() != Window().progressPosition)
                positions.push_back(Window().progressPosition);
        };
    }

    RecordingMessages messages;
    SimPauser pauser;
    std::unique_ptr<sim::PtySimulator> simulator;
    std::shared_ptr<sim::FlashTarget> target;  // see Target
    std::unique_ptr<Box> box;
    ScriptedWizard wizard;
    WizardRunner* wizardRunner = &wizard;
    class WizardSlot final : public WizardRunner {
    public:
        explicit WizardSlot(WizardRunner*& runner) : runner_(runner) {}
        bool Run(SessionSettings& settings) override { return runner_->Run(settings); }

    private:
        WizardRunner*& runner_;
    } wizardSlot{wizardRunner};
    ScriptedBlocks blocks;
    PathDialog files;
    InstantLoading loading;
    TickLoop loop;
    std::unique_ptr<MainPresenter> presenter;
    std::vector<int> positions;  // see RecordPositions
};

// Waits (bounded) until the port has at least `count` bytes queued.
bool WaitForQueued(Port& port, int count, int timeoutMs = 2000);

}  // namespace pellox::testing
