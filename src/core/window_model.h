// The main window's controls as plain state. The core changes it; the Qt window and
// the command line render it. Nothing here knows a widget.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pellox {

struct ControlState {
    bool enabled = true;
    bool visible = true;
    bool operator==(const ControlState&) const = default;
};

inline constexpr const char* kConnectText = "Connect";
inline constexpr const char* kDisconnectText = "Disconnect";
inline constexpr const char* kWindowTitle = "NewPellox";

// A box found on the serial ports, as the window's menu lists it.
struct BoxEntry {
    std::string label;     // its port and, where the system knows it, its USB serial number
    bool current = false;  // the box in use
    bool operator==(const BoxEntry&) const = default;
};

struct WindowModel {
    ControlState load{false, true};
    ControlState erase{false, true};
    ControlState write{false, true};
    ControlState connect{true, true};
    std::string connectText = kConnectText;
    ControlState firmware{true, false};  // created at run time, then hidden
    ControlState stop{true, false};      // where Connect stands, while an operation runs
    ControlState progress{true, false};  // range 0..100; positions above 100 show full
    int progressPosition = 0;
    std::string statusText;
    bool statusVisible = true;
    std::string title = kWindowTitle;
    // The boxes the window's menu offers; empty while there is nothing to choose (one box
    // found, or none).
    std::vector<BoxEntry> boxes;
    // Whether another box of `boxes` may be taken now (not while a target is connected or
    // an operation runs).
    bool boxChoiceEnabled = true;

    // Called after every change, so a view can repaint during a long blocking exchange.
    std::function<void()> listener;
    void Changed() const {
        if (listener) listener();
    }

    void SetProgress(int position) {
        progressPosition = position;
        Changed();
    }
};

// Button rules used by the operation starters and by the completion of an operation.
// With a target connected `on` enables or disables Write and Erase; without one it
// enables and shows, or disables and hides, the Firmware button. Load and Connect
// follow `on` in both cases; taking another box only without a target.
void EnableOperationButtons(WindowModel& window, bool targetConnected, bool on);
// Shows or hides Write, Erase, Load and Connect; the Firmware button stays hidden while
// a target is connected and otherwise follows the others.
void ShowOperationButtons(WindowModel& window, bool targetConnected, bool on);

// The window's transitions, named after what happened. Each tells the view once.

// An operation starts: operation buttons off, Connect hidden and Stop in its place, the
// progress bar shown and enabled at position 0.
void ShowOperationLayout(WindowModel& window, bool targetConnected);
// An operation ran to its end (or was stopped): every operation button shown and enabled
// again, Connect back in the place of Stop, the bar hidden.
void ShowOperationCompleted(WindowModel& window, bool targetConnected);
// An operation was refused or ran out of time: the bar goes back to 0 and away, and so does
// Stop.
void ShowOperationFailed(WindowModel& window);
// Any operation that ended without completing: every button of the state it left comes
// back (Connect in the place of Stop); the bar stays as the failure left it.
void ShowOperationEnded(WindowModel& window, bool targetConnected);
// A target is connected: the status text shows its `description`, Erase and Write become
// available, the Firmware button and the bar go away, and no other box may be taken.
void ShowConnected(WindowModel& window, const std::string& description);
// The target is disconnected: the button reads "Connect", the status text is hidden,
// Erase and Write are off, Load, the Firmware button and the other boxes are available, the
// bar goes away.
void ShowDisconnected(WindowModel& window);

}  // namespace pellox
