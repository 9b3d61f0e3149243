#include "core/application.h"

namespace pellox {

namespace {
// The window as it stands after its initialisation, before discovery: the operation
// buttons disabled, the Firmware button created and hidden, the progress bar hidden.
void InitialWindow(WindowModel& w) {
    w.load = {false, true};
    w.erase = {false, true};
    w.write = {false, true};
    w.connect = {true, true};
    w.connectText = kConnectText;
    w.firmware = {true, false};
    w.progress = {true, false};
    w.progressPosition = 0;
    w.statusText.clear();
    w.statusVisible = true;
}
}  // namespace

Application::Application(MessageSink& sink, Pauser* externalPauser)
    : messages(sink),
      ownPauser_(externalPauser ? nullptr : std::make_unique<SleepPauser>()),
      pauser(externalPauser ? *externalPauser : *ownPauser_),
      link(port, pauser) {
    InitialWindow(window);
}

DiscoveryOutcome Application::Discover(const std::optional<std::vector<std::string>>& ports,
                                       const PortRefused& refused) {
    return RunDiscovery(ports, link, programmer, window, messages, refused);
}

}  // namespace pellox
