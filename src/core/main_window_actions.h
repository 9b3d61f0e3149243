// What the main window's buttons, keys and timers ask of the core. The Qt window forwards its
// clicks and timer ticks here; nothing behind this interface knows a widget.
#pragma once

namespace pellox {

class MainWindowActions {
public:
    virtual ~MainWindowActions() = default;
    virtual void Connect() = 0;  // the Connect/Disconnect button
    virtual void Erase() = 0;
    virtual void Write() = 0;
    virtual void Load() = 0;
    virtual void Firmware() = 0;
    // The Stop button and Escape: the running operation stops after the step in flight.
    virtual void Stop() {}
    virtual void Tick(int timerId) = 0;  // a tick of timer 102 (other ids are ignored)
    // True while timer 102 runs an operation.
    virtual bool OperationRunning() const { return false; }
    // True while the running operation awaits an answer and a whole one is already queued:
    // a tick now takes it without waiting for the next period of the timer.
    virtual bool AnswerWaiting() const { return false; }
    // The window is asked to close: true when it may close now. While an operation runs
    // the user is asked first (a Yes stops it, and the window closes once it has stopped);
    // a connected target is disconnected first.
    virtual bool CloseRequested() { return true; }
};

}  // namespace pellox
