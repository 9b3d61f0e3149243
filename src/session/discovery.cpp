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

DiscoveryOutcome RunDiscovery(const std::optional<std::vector<std::string>>& ports, Link& link,
                              ProgrammerInfo& info, const PortRefused& refused) {
    if (!ports) return DiscoveryOutcome::NoPortList;
    Port& port = link.BoxPort();
    for (const std::string& device : *ports) {
        if (!port.Open(device, Port::kBoxBitRate)) {
            if (refused && IsUserFixable(port.LastOpenError())) {
                refused({device, port.LastOpenError()});
            }
            continue;
        }
        link.Step("probe " + device);
        const uint8_t* reply = link.Reply().data();
        std::fill_n(link.Reply().data(), 10, 0);
        int length = link.StoreCommand(cmd::kProbe);
        if (link.QuickExchange(length, kProbeReplyLength) != ExchangeResult::Ok) {
            port.Close();
            continue;
        }
        if (!FullTest(reply, kProbeReplyLength, kProbeReplyLength)) {
            port.Close();
            return DiscoveryOutcome::WrongSignature;
        }
        info.firmwareReady = reply[4];
        if (info.firmwareReady == 0) {
            return DiscoveryOutcome::FirmwareNotReady;
        }
        link.Step("capacity " + device);
        length = link.StoreCommand(cmd::kCapacityQuery);
        if (link.QuickExchange(length, kCapacityReplyLength) != ExchangeResult::Ok) {
            port.Close();
            return DiscoveryOutcome::CapacityFailed;
        }
        info.programmerCapacity = std::max<uint32_t>(GetLE16(&reply[4]), kMinimumCapacityKb);
        return DiscoveryOutcome::Ready;
    }
    return DiscoveryOutcome::NoBox;
}

}  // namespace pellox
