// One box as discovery, Connect and Disconnect see it: its port and link, what discovery
// learned and the target session. The jobs that run on it own their own counters. Nothing here is
// global: a process may hold one for every box it drives, and each test builds its own.
#pragma once

#include <memory>

#include "core/clock.h"
#include "link/link.h"
#include "link/port.h"
#include "session/discovery.h"
#include "session/session_settings.h"

namespace pellox {

class BoxSession {
public:
    // A box on a serial port. `pauser` may be null: pauses then block the calling thread.
    explicit BoxSession(Pauser* pauser = nullptr);
    // A box behind another port (a simulated box in the same process), which the session
    // does not own, with the pauses that let its time pass.
    BoxSession(Pauser& pauser, Port& port);
    // A session whose frames and replies travel over `line` instead of the serial port: a
    // test plays the box on a scripted line.
    BoxSession(Pauser& pauser, ByteLine& line);
    ~BoxSession();
    BoxSession(const BoxSession&) = delete;
    BoxSession& operator=(const BoxSession&) = delete;

    SessionSettings settings;
    ProgrammerInfo programmer;

private:
    std::unique_ptr<Port> ownPort_;
    std::unique_ptr<Pauser> ownPauser_;

public:
    Port& port;
    Pauser& pauser;
    Link link;
};

}  // namespace pellox
