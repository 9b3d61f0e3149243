// A simulated box on a pseudo-terminal plus an Application wired to it, for end-to-end
// tests that go through the real CSerialPort.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/application.h"
#include "sim/pty_simulator.h"
#include "support/recording_messages.h"
#include "support/sim_pauser.h"

namespace pellox::testing {

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        simulator = std::make_unique<sim::PtySimulator>(BoxSettings());
        ASSERT_TRUE(simulator->Start());
        pauser.StopWatching();  // a test may set the fixture up again (a fresh box)
        pauser.Watch(*simulator);
        app = std::make_unique<Application>(messages, &pauser);
    }
    void TearDown() override {
        app.reset();
        pauser.StopWatching();
        simulator.reset();
    }
    virtual sim::BoxSettings BoxSettings() { return {}; }

    // Opens the application's port on the simulator at the box's rate.
    void OpenPort() {
        ASSERT_TRUE(app->port.Open(simulator->DevicePath(), CSerialPort::kBoxBitRate));
    }

    RecordingMessages messages;
    SimPauser pauser;
    std::unique_ptr<sim::PtySimulator> simulator;
    std::unique_ptr<Application> app;
};

// Waits (bounded) until the port has at least `count` bytes queued.
bool WaitForQueued(CSerialPort& port, int count, int timeoutMs = 2000);

}  // namespace pellox::testing
