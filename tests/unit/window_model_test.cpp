/*
 * Checks the two rules that set the main window's buttons as a group, one for enabling and one for
 * showing. Both take the connection state as an argument, and Firmware depends on it most.
 */
#include "core/window_model.h"

#include <gtest/gtest.h>

#include "session/session_settings.h"

namespace pellox {
namespace {

TEST(ButtonRules, EnableOperationButtonsDependsOnConnection) {
    SessionSettings s;
    WindowModel w;
    w.firmware = {true, true};

    // Without a target, turning the buttons off hides and disables Firmware too.
    EnableOperationButtons(w, s.TargetConnected, false);
    EXPECT_EQ(w.firmware, (ControlState{false, false}));
    EXPECT_FALSE(w.load.enabled);
    EXPECT_FALSE(w.connect.enabled);
    EnableOperationButtons(w, s.TargetConnected, true);
    EXPECT_EQ(w.firmware, (ControlState{true, true}));
    EXPECT_TRUE(w.load.enabled);

    // With a target, Firmware is left alone and Write and Erase follow.
    s.TargetConnected = true;
    // Enabled but hidden is a state that neither turning off ({false, false}) nor turning on
    // ({true, true}) gave above, so finding it unchanged proves that Firmware was not touched.
    w.firmware = {true, false};
    EnableOperationButtons(w, s.TargetConnected, false);
    EXPECT_EQ(w.firmware, (ControlState{true, false}));
    EXPECT_FALSE(w.write.enabled);
    EXPECT_FALSE(w.erase.enabled);
    EnableOperationButtons(w, s.TargetConnected, true);
    EXPECT_TRUE(w.write.enabled);
    EXPECT_TRUE(w.erase.enabled);
    EXPECT_TRUE(w.connect.enabled);
}

TEST(ButtonRules, ShowOperationButtonsKeepsFirmwareHiddenWhileConnected) {
    SessionSettings s;
    WindowModel w;
    ShowOperationButtons(w, s.TargetConnected, false);
    EXPECT_FALSE(w.write.visible || w.erase.visible || w.load.visible || w.connect.visible ||
                 w.firmware.visible);
    ShowOperationButtons(w, s.TargetConnected, true);
    EXPECT_TRUE(w.firmware.visible);

    // Firmware is still visible from the call before, so the last check shows that this call hides
    // it and does not merely leave it alone.
    s.TargetConnected = true;
    ShowOperationButtons(w, s.TargetConnected, true);
    EXPECT_TRUE(w.write.visible && w.erase.visible && w.load.visible && w.connect.visible);
    EXPECT_FALSE(w.firmware.visible);
}

}  // namespace
}  // namespace pellox
