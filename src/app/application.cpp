#include "app/application.h"

namespace pellox {

DiscoveryOutcome Application::Discover(const std::optional<std::vector<std::string>>& ports) {
    return RunDiscovery(ports, link, programmer, window, messages);
}

}  // namespace pellox
