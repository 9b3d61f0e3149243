// What the main window's buttons and timers ask of the core. The Qt window forwards its
// clicks and timer ticks here; nothing behind this interface knows a widget.
#pragma once

namespace pellox {

class MainWindowActions {
public:
    virtual ~MainWindowActions() = default;
    virtual void Connect() = 0;  // the Connect/Disconnect button (its text decides)
    virtual void Erase() = 0;
    virtual void Write() = 0;
    virtual void Load() = 0;
    virtual void Firmware() = 0;
    virtual void Tick(int timerId) = 0;  // a tick of timer 102 (other ids are ignored)
    // True while timer 102 runs an operation. The window does not end then: leaving in the
    // middle of a Write or Erase would leave the target's flash half programmed.
    virtual bool OperationRunning() const { return false; }
    // True while the running operation awaits an answer and a whole one is already queued:
    // a tick now takes it without waiting for the next period of the timer.
    virtual bool AnswerWaiting() const { return false; }
};

}  // namespace pellox
