/*
 * Runs discovery over this run's own link, programmer, window and messages, and returns its
 * outcome unchanged.
 */
#include "app/application.h"

namespace pellox {

DiscoveryOutcome Application::Discover(const std::optional<std::vector<std::string>>& ports,
                                       const PortRefused& refused) {
    return RunDiscovery(ports, link, programmer, window, messages, refused);
}

}  // namespace pellox
