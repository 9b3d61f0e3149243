// The main window's control states over a run, through the window-state model's own
// transitions: the layout an operation's starter leaves (buttons off, Connect hidden, bar
// shown) and the layout its completion gives back, with and without a connected target;
// a failed operation; Connect's finish and Disconnect.
#include <gtest/gtest.h>

#include "core/window_model.h"

namespace pellox {
namespace {

struct Layout {
    ControlState load, erase, write, connect, firmware, progress;
};

void ExpectLayout(const WindowModel& w, const Layout& e) {
    EXPECT_EQ(w.load, e.load);
    EXPECT_EQ(w.erase, e.erase);
    EXPECT_EQ(w.write, e.write);
    EXPECT_EQ(w.connect, e.connect);
    EXPECT_EQ(w.firmware, e.firmware);
    EXPECT_EQ(w.progress, e.progress);
}

TEST(WindowStates, OperationRunningAndCompleted) {
    const ControlState on{true, true}, off{false, true}, hidden{false, false};
    struct Case {
        const char* name;
        bool connected;
        Layout before, running, completed;
    };
    const Case cases[] = {
        // Box ready, no target: Load and Firmware available (a firmware update or a Load).
        {"no target",
         false,
         {on, off, off, on, on, {true, false}},
         {off, off, off, {false, false}, hidden, on},
         {on, off, off, on, on, {true, false}}},
        // Target connected: Erase and Write available, Firmware hidden throughout.
        {"connected",
         true,
         {on, on, on, on, {true, false}, {true, false}},
         {off, off, off, {false, false}, {true, false}, on},
         {on, on, on, on, {true, false}, {true, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowModel w;
        w.load = c.before.load;
        w.erase = c.before.erase;
        w.write = c.before.write;
        w.connect = c.before.connect;
        w.firmware = c.before.firmware;
        w.progress = c.before.progress;
        int changes = 0;
        w.listener = [&] { ++changes; };

        ShowOperationLayout(w, c.connected);
        ExpectLayout(w, c.running);
        EXPECT_EQ(w.progressPosition, 0);
        w.progressPosition = 150;
        ShowOperationCompleted(w, c.connected);
        ExpectLayout(w, c.completed);
        EXPECT_GE(changes, 3);  // every rule tells the view
    }
}

// A refused or timed-out operation takes the bar back to 0 and away and leaves the
// buttons as the operation left them; Connect's finish and Disconnect set the window of
// the session's new state.
TEST(WindowStates, FailedOperationConnectedAndDisconnected) {
    const ControlState on{true, true}, off{false, true}, hidden{false, false};
    WindowModel w;
    int changes = 0;
    w.listener = [&] { ++changes; };

    ShowOperationLayout(w, true);
    w.progressPosition = 60;
    const int before = changes;
    ShowOperationFailed(w);
    ExpectLayout(w, {off, off, off, {false, false}, {true, false}, {true, false}});
    EXPECT_EQ(w.progressPosition, 0);
    EXPECT_GT(changes, before);

    w.connectText = kDisconnectText;
    w.statusVisible = false;
    w.progress = on;
    ShowConnected(w, "MCU Type: RL78_R5F100LE\n");
    EXPECT_EQ(w.statusText, "MCU Type: RL78_R5F100LE\n");
    EXPECT_TRUE(w.statusVisible);
    EXPECT_TRUE(w.erase.enabled && w.write.enabled);
    EXPECT_FALSE(w.firmware.visible);
    EXPECT_EQ(w.progress, hidden);
    EXPECT_EQ(w.connectText, kDisconnectText);  // the button already reads Disconnect

    w.progress = on;
    ShowDisconnected(w);
    EXPECT_EQ(w.connectText, kConnectText);
    EXPECT_FALSE(w.statusVisible);
    EXPECT_FALSE(w.erase.enabled || w.write.enabled);
    EXPECT_TRUE(w.load.enabled);
    EXPECT_TRUE(w.firmware.visible);
    EXPECT_EQ(w.progress, hidden);
}

}  // namespace
}  // namespace pellox
