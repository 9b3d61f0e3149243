// The main window's control states over a run, as a table: the layout an operation's
// starter leaves (buttons off, Connect hidden, bar shown) and the layout its completion
// gives back, with and without a connected target.
#include <gtest/gtest.h>

#include "core/window_model.h"
#include "session/session_settings.h"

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

// The starter of a long operation.
void StartOperation(WindowModel& w, const SessionSettings& s) {
    EnableOperationButtons(w, s, false);
    w.connect.visible = false;
    w.progress = {true, true};
}

// The completion of an operation.
void CompleteOperation(WindowModel& w, const SessionSettings& s) {
    ShowOperationButtons(w, s, true);
    EnableOperationButtons(w, s, true);
    w.progress.visible = false;
    w.connect = {true, true};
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
        SessionSettings s;
        s.TargetConnected = c.connected ? 1 : 0;
        WindowModel w;
        w.load = c.before.load;
        w.erase = c.before.erase;
        w.write = c.before.write;
        w.connect = c.before.connect;
        w.firmware = c.before.firmware;
        w.progress = c.before.progress;
        int changes = 0;
        w.listener = [&] { ++changes; };

        StartOperation(w, s);
        ExpectLayout(w, c.running);
        CompleteOperation(w, s);
        ExpectLayout(w, c.completed);
        EXPECT_GE(changes, 3);  // every rule tells the view
    }
}

}  // namespace
}  // namespace pellox
