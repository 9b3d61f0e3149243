// What the main window's buttons and timer call in this program: the core's main
// controller with the Qt dialogs it needs (wizard, block selection, file-open and loading).
#pragma once

#include <memory>

#include "core/main_window_actions.h"

class QWidget;

namespace pellox {

class Application;
class MessageSink;
class TimerService;

// Hands every call to a target set once it exists, so that the window, which needs its
// actions at construction, can be the parent of the dialogs that the actions show.
class ForwardingActions final : public MainWindowActions {
public:
    void SetTarget(MainWindowActions* target) { target_ = target; }
    void Connect() override {
        if (target_) target_->Connect();
    }
    void Erase() override {
        if (target_) target_->Erase();
    }
    void Write() override {
        if (target_) target_->Write();
    }
    void Load() override {
        if (target_) target_->Load();
    }
    void Firmware() override {
        if (target_) target_->Firmware();
    }
    void Tick(int timerId) override {
        if (target_) target_->Tick(timerId);
    }
    bool OperationRunning() const override { return target_ && target_->OperationRunning(); }
    bool AnswerWaiting() const override { return target_ && target_->AnswerWaiting(); }

private:
    MainWindowActions* target_ = nullptr;
};

// The controller and its Qt dialogs, modal to `parent`.
class WindowActions {
public:
    virtual ~WindowActions() = default;
    virtual MainWindowActions& Actions() = 0;
};

std::unique_ptr<WindowActions> MakeWindowActions(Application& app, MessageSink& messages,
                                                 TimerService& timers, QWidget* parent);

}  // namespace pellox
