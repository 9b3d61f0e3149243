/*
 * Each function writes the fields of one transition into the WindowModel and then calls Changed,
 * which runs the listener at once, inside the call. Transitions built on ShowOperationButtons and
 * EnableOperationButtons run it once per step, so it can see a transition half applied. Fields
 * that a function does not set keep their earlier values.
 */
#include "core/window_model.h"

namespace pellox {

void EnableOperationButtons(WindowModel& window, bool targetConnected, bool on) {
    if (targetConnected) {
        window.write.enabled = on;
        window.erase.enabled = on;
    } else {
        window.firmware.enabled = on;
        window.firmware.visible = on;
    }
    window.load.enabled = on;
    window.connect.enabled = on;
    // With a target connected this stays false even when `on` is true, unlike Load and Connect.
    window.boxChoiceEnabled = on && !targetConnected;
    window.Changed();
}

void ShowOperationButtons(WindowModel& window, bool targetConnected, bool on) {
    window.write.visible = on;
    window.erase.visible = on;
    window.load.visible = on;
    window.connect.visible = on;
    window.firmware.visible = targetConnected ? false : on;
    window.Changed();
}

void ShowOperationLayout(WindowModel& window, bool targetConnected) {
    // Without a target this also hides Firmware, while Write and Erase keep the enabled state they
    // had.
    EnableOperationButtons(window, targetConnected, false);
    window.connect.visible = false;
    window.stop = {true, true};
    window.progress = {true, true};
    window.progressPosition = 0;
    window.Changed();
}

void ShowOperationCompleted(WindowModel& window, bool targetConnected) {
    ShowOperationButtons(window, targetConnected, true);
    EnableOperationButtons(window, targetConnected, true);
    window.progress.visible = false;
    window.stop.visible = false;
    window.connect = {true, true};
    window.Changed();
}

// Buttons that ShowOperationLayout disabled or hid stay that way here; ShowOperationEnded brings
// them back.
void ShowOperationFailed(WindowModel& window) {
    window.progressPosition = 0;
    window.progress.visible = false;
    window.stop.visible = false;
    window.Changed();
}

void ShowOperationEnded(WindowModel& window, bool targetConnected) {
    ShowOperationButtons(window, targetConnected, true);
    EnableOperationButtons(window, targetConnected, true);
    window.stop.visible = false;
    window.connect = {true, true};
    window.Changed();
}

// Leaves connectText alone, whereas ShowDisconnected sets it back to kConnectText.
void ShowConnected(WindowModel& window, const std::string& description) {
    window.statusText = description;
    window.statusVisible = true;
    window.erase.enabled = true;
    window.write.enabled = true;
    window.firmware.visible = false;
    window.progress.visible = false;
    window.progress.enabled = false;
    window.boxChoiceEnabled = false;
    window.Changed();
}

void ShowDisconnected(WindowModel& window) {
    window.connectText = kConnectText;
    // Only the visibility changes; statusText still holds the last description.
    window.statusVisible = false;
    window.erase.enabled = false;
    window.write.enabled = false;
    window.load.enabled = true;
    window.firmware.visible = true;
    window.progress.visible = false;
    window.progress.enabled = false;
    window.boxChoiceEnabled = true;
    window.Changed();
}

}  // namespace pellox
