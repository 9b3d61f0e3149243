// The window's actions while the operations are not wired in: Connect runs the target
// setup wizard and leaves its choices in the session settings; the other buttons and the
// timer do nothing.
#pragma once

#include "core/main_window_actions.h"
#include "session/session_settings.h"
#include "session/wizard_runner.h"

namespace pellox {

class WizardOnlyActions final : public MainWindowActions {
public:
    WizardOnlyActions(SessionSettings& settings, WizardRunner& wizard)
        : settings_(settings), wizard_(wizard) {}
    void Connect() override { wizard_.Run(settings_); }
    void Erase() override {}
    void Write() override {}
    void Load() override {}
    void Firmware() override {}
    void Tick(int) override {}

private:
    SessionSettings& settings_;
    WizardRunner& wizard_;
};

}  // namespace pellox
