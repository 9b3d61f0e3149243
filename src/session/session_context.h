// What Connect, Disconnect and discovery work on: the messages, the session settings, the
// progress of the running operation, what discovery learned about the box, the main
// window's state, and the port with its link. The application object (app/) is one; a
// test can build its own.
#pragma once

#include <memory>

#include "core/clock.h"
#include "core/messages.h"
#include "core/window_model.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "session/discovery.h"
#include "session/operation_state.h"
#include "session/session_settings.h"

namespace pellox {

class SessionContext {
public:
    // `pauser` may be null: pauses then block the calling thread.
    explicit SessionContext(MessageSink& messages, Pauser* pauser = nullptr)
        : messages(messages),
          ownPauser_(pauser ? nullptr : std::make_unique<SleepPauser>()),
          pauser(pauser ? *pauser : *ownPauser_),
          link(port, this->pauser) {}
    // A session whose frames and replies travel over `line` instead of the port: a test
    // plays the box on a scripted line.
    SessionContext(MessageSink& messages, Pauser& pauser, ByteLine& line)
        : messages(messages), pauser(pauser), link(port, line, pauser) {}
    SessionContext(const SessionContext&) = delete;
    SessionContext& operator=(const SessionContext&) = delete;

    MessageSink& messages;
    SessionSettings settings;
    OperationState operation;
    ProgrammerInfo programmer;
    WindowModel window;  // starts as the window stands before discovery
    CSerialPort port;

private:
    std::unique_ptr<Pauser> ownPauser_;

public:
    Pauser& pauser;
    Link link;
};

}  // namespace pellox
