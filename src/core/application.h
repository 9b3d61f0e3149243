// The state of one run of the program, owned in one place and handed to the parts that
// need it: the port and its frame buffer, what discovery learned, the session and the
// main window's state. The window, the command line and the tests each build their own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/messages.h"
#include "core/window_model.h"
#include "image/program_image.h"
#include "link/discovery.h"
#include "link/exchange.h"
#include "link/serial_port.h"
#include "operations/operation_state.h"
#include "session/session_settings.h"

namespace pellox {

class Application {
public:
    // `pauser` may be null: pauses then block the calling thread.
    explicit Application(MessageSink& messages, Pauser* pauser = nullptr);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Finds the box among `ports` (nullopt: the system lists no ports at all) and leaves
    // the window in the state of the outcome.
    // `refused` hears of the ports skipped for a reason the user can change.
    DiscoveryOutcome Discover(const std::optional<std::vector<std::string>>& ports,
                              const PortRefused& refused = {});

    MessageSink& messages;
    SessionSettings settings;
    ProgramImage image;
    OperationState operation;
    ProgrammerInfo programmer;
    WindowModel window;
    CSerialPort port;

private:
    std::unique_ptr<Pauser> ownPauser_;

public:
    Pauser& pauser;
    Link link;
};

}  // namespace pellox
