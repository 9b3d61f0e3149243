// The window's pauses. The core's exchanges and connect sequences block the user-interface
// thread while they wait for the box; during those waits the windows still repaint (a dialog
// that has just closed no longer shows over the main window, a window uncovered by another
// is drawn again), but nothing else happens: no input, no timer tick, no port notification
// is handled until the operation step returns.
#pragma once

#include "core/clock.h"

namespace pellox {

class QtPauser final : public Pauser {
public:
    void PauseMs(int milliseconds) override;
};

}  // namespace pellox
