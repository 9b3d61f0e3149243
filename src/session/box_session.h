// One box as discovery, Connect and Disconnect see it: its port and link, what discovery
// learned, the target session and the state of the operation that runs. Nothing here is
// global: a process may hold one for every box it drives, and each test builds its own.
#pragma once

#include <memory>

#include "core/clock.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "session/discovery.h"
#include "session/operation_state.h"
#include "session/session_settings.h"

namespace pellox {

class BoxSession {
public:
    // `pauser` may be null: pauses then block the calling thread.
    explicit BoxSession(Pauser* pauser = nullptr)
        : ownPauser_(pauser ? nullptr : std::make_unique<SleepPauser>()),
          pauser(pauser ? *pauser : *ownPauser_),
          link(port, this->pauser) {}
    // A session whose frames and replies travel over `line` instead of the port: a test
    // plays the box on a scripted line.
    BoxSession(Pauser& pauser, ByteLine& line) : pauser(pauser), link(port, line, pauser) {}
    BoxSession(const BoxSession&) = delete;
    BoxSession& operator=(const BoxSession&) = delete;

    SessionSettings settings;
    OperationState operation;
    ProgrammerInfo programmer;
    CSerialPort port;

private:
    std::unique_ptr<Pauser> ownPauser_;

public:
    Pauser& pauser;
    Link link;
};

}  // namespace pellox
