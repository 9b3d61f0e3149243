#include "core/window_model.h"

#include "session/session_settings.h"

namespace pellox {

void EnableOperationButtons(WindowModel& window, const SessionSettings& settings, bool on) {
    if (settings.TargetConnected) {
        window.write.enabled = on;
        window.erase.enabled = on;
    } else {
        window.firmware.enabled = on;
        window.firmware.visible = on;
    }
    window.load.enabled = on;
    window.connect.enabled = on;
    window.Changed();
}

void ShowOperationButtons(WindowModel& window, const SessionSettings& settings, bool on) {
    window.write.visible = on;
    window.erase.visible = on;
    window.load.visible = on;
    window.connect.visible = on;
    window.firmware.visible = settings.TargetConnected ? false : on;
    window.Changed();
}

}  // namespace pellox
