// The state of one run of the program, owned in one place and handed to the parts that
// need it: the port and its frame buffer, what discovery learned, the session, the program
// image and the main window's state. The window, the command line and the tests each build
// their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "operations/operation_context.h"
#include "session/discovery.h"

namespace pellox {

class Application : public OperationContext {
public:
    using OperationContext::OperationContext;

    // Finds the box among `ports` (nullopt: the system lists no ports at all) and leaves
    // the window in the state of the outcome.
    // `refused` hears of the ports skipped for a reason the user can change.
    DiscoveryOutcome Discover(const std::optional<std::vector<std::string>>& ports,
                              const PortRefused& refused = {});
};

}  // namespace pellox
