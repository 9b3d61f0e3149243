/*
 * Looks for the box by opening serial ports one at a time on the link's single port and sending a
 * probe, then a capacity query. ProbePort does the work for one port; FindFirstBox stops at the
 * first that answers, while FindEveryBox goes through the whole list. Since they share one port
 * and one reply buffer, a port has to be closed before the next is tried.
 */
#include "session/discovery.h"

#include <algorithm>

#include "link/link.h"
#include "link/port.h"

namespace pellox {

Outcome OutcomeOf(DiscoveryOutcome outcome) {
    switch (outcome) {
        case DiscoveryOutcome::NoPortList:
            return Outcome::NoUsbDevice;
        case DiscoveryOutcome::NoBox:
            return Outcome::NoBox;
        case DiscoveryOutcome::WrongSignature:
        case DiscoveryOutcome::CapacityFailed:
            return Outcome::BoxAbnormal;
        case DiscoveryOutcome::FirmwareNotReady:
            return Outcome::FirmwareNotReady;
        case DiscoveryOutcome::Ready:
            return Outcome::BoxReady;
    }
    return Outcome::NoBox;
}

DiscoveryOutcome ProbePort(const std::string& device, Link& link, ProgrammerInfo& info,
                           const PortRefused& refused) {
    Port& port = link.BoxPort();
    if (!port.Open(device, Port::kBoxBitRate)) {
        // A failed open is reported only when the user can fix its cause; the outcome is NoBox in
        // either case.
        if (refused && IsUserFixable(port.LastOpenError())) {
            refused({device, port.LastOpenError()});
        }
        return DiscoveryOutcome::NoBox;
    }
    link.Step("probe " + device);
    const uint8_t* reply = link.Reply().data();
    // Clears what an earlier port left in the shared buffer, so that old bytes cannot pass for
    // this port's answer.
    std::fill_n(link.Reply().data(), 10, 0);
    int length = link.StoreCommand(cmd::kProbe);
    if (link.QuickExchange(length, kProbeReplyLength) != ExchangeResult::Ok) {
        port.Close();
        return DiscoveryOutcome::NoBox;
    }
    if (!FullTest(reply, kProbeReplyLength, kProbeReplyLength)) {
        port.Close();
        return DiscoveryOutcome::WrongSignature;
    }
    info.firmwareReady = reply[4];
    // The port stays open here, and programmerCapacity keeps its former value because the capacity
    // is not asked for.
    if (info.firmwareReady == 0) {
        return DiscoveryOutcome::FirmwareNotReady;
    }
    link.Step("capacity " + device);
    length = link.StoreCommand(cmd::kCapacityQuery);
    if (link.QuickExchange(length, kCapacityReplyLength) != ExchangeResult::Ok) {
        // The port is closed, yet BoxAnswered counts CapacityFailed as an answer, so FindFirstBox
        // does not go on to the next port.
        port.Close();
        return DiscoveryOutcome::CapacityFailed;
    }
    // Bytes 4 and 5 hold the capacity, low byte first. A reply of 512 is raised to 640, while 1024
    // stays as it is.
    info.programmerCapacity = std::max<uint32_t>(GetLE16(&reply[4]), kMinimumCapacityKb);
    return DiscoveryOutcome::Ready;
}

FoundBox FindFirstBox(const std::optional<std::vector<std::string>>& ports, Link& link,
                      ProgrammerInfo& info, const PortRefused& refused) {
    if (!ports) return {{}, DiscoveryOutcome::NoPortList};
    for (const std::string& device : *ports) {
        const DiscoveryOutcome outcome = ProbePort(device, link, info, refused);
        if (BoxAnswered(outcome)) return {device, outcome};
    }
    // An empty list also ends here with NoBox; NoPortList is kept for a missing list.
    return {};
}

DiscoveryOutcome RunDiscovery(const std::optional<std::vector<std::string>>& ports, Link& link,
                              ProgrammerInfo& info, const PortRefused& refused) {
    return FindFirstBox(ports, link, info, refused).outcome;
}

std::vector<FoundBox> FindEveryBox(const std::vector<std::string>& ports, Link& link,
                                   const PortRefused& refused) {
    std::vector<FoundBox> found;
    for (const std::string& device : ports) {
        ProgrammerInfo info;  // each box's own; only the box in use keeps what it told
        const DiscoveryOutcome outcome = ProbePort(device, link, info, refused);
        // ProbePort leaves a box open when it is ready or needs firmware, and the next call
        // expects a closed port.
        link.BoxPort().Close();
        if (BoxAnswered(outcome)) found.push_back({device, outcome});
    }
    return found;
}

}  // namespace pellox
