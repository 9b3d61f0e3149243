// What the main window's buttons, keys and timers ask of the core. The Qt window forwards its
// clicks and timer ticks here; nothing behind this interface knows a widget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pellox {

// How often the window looks at the serial ports while it waits for the box, and at the box
// while it is idle (milliseconds).
inline constexpr int kPortWatchPeriodMs = 1000;

// The controls whose disabled state the window explains (a tooltip says why); BoxChoice:
// the entries of the window's menu that take another box.
enum class WindowControl { Load, Erase, Write, Connect, Firmware, BoxChoice };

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
    virtual void Tick() = 0;  // a tick of the ticker that paces the running operation
    // True while an operation runs.
    virtual bool OperationRunning() const { return false; }
    // True while the running operation awaits an answer and a whole one is already queued:
    // a tick now takes it without waiting for the next period of the timer.
    virtual bool AnswerWaiting() const { return false; }
    // The window is asked to close: true when it may close now. While an operation runs
    // the user is asked first (a Yes stops it, and the window closes once it has stopped);
    // a connected target is disconnected first.
    virtual bool CloseRequested() { return true; }
    // Files dropped on the window (their paths; empty for a dropped item that is no local
    // file).
    virtual void DropFiles(const std::vector<std::string>& paths) { (void)paths; }
    // A look at the ports and the box, every kPortWatchPeriodMs while no operation runs.
    virtual void WatchPorts() {}
    // The entry at `index` of the model's boxes chosen in the window's menu: that box is
    // taken in place of the one in use.
    virtual void ChooseBox(std::size_t index) { (void)index; }
    // Starts a watch for the box's next answer and gives what the window's event loop waits
    // on (see Port::ArmInputWatch); 0 without a port.
    virtual intptr_t ArmAnswerWatch() { return 0; }
    // Why `control` is disabled now, in words for a tooltip; empty when there is nothing to
    // say.
    virtual std::string WhyDisabled(WindowControl control) const {
        (void)control;
        return {};
    }
};

}  // namespace pellox
