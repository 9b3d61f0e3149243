// A simulated box on a pseudo-terminal, the state of one box wired to it, and the main
// window's presenter over that box with dialogs the test answers, for end-to-end tests that
// go through the real CSerialPort.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/main_presenter.h"
#include "operations/box.h"
#include "operations/tick_loop.h"
#include "sim/pty_simulator.h"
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
    void OpenPort() {
        ASSERT_TRUE(box->port.Open(simulator->DevicePath(), Port::kBoxBitRate));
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
