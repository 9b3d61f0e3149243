/*
 * Tries the listed ports in order until one answers the probe, then judges the box by its
 * signature, its firmware byte and its capacity reply. Silence moves the search to the next port,
 * but any answer settles it, good or bad. Every way out passes through `Finish`, which updates the
 * window and shows the message. The port is left open for a ready box and for one that needs
 * firmware.
 */
#include "link/discovery.h"

#include <algorithm>

#include "core/messages.h"
#include "core/window_model.h"
#include "link/exchange.h"
#include "link/serial_port.h"

namespace pellox {

const char* DiscoveryMessage(DiscoveryOutcome outcome) {
    switch (outcome) {
        case DiscoveryOutcome::NoPortList:
            return "Can not find USB device!";
        case DiscoveryOutcome::NoBox:
            return "Can not find Pellox!";
        case DiscoveryOutcome::WrongSignature:
        case DiscoveryOutcome::CapacityFailed:
            return "Pellox is unnormal!";
        case DiscoveryOutcome::FirmwareNotReady:
            return "Please upgrade the firmware!";
        case DiscoveryOutcome::Ready:
            return "Pellox is OK!";
    }
    return "";
}

namespace {

DiscoveryOutcome Finish(DiscoveryOutcome outcome, WindowModel& window, MessageSink& messages) {
    const std::string text = DiscoveryMessage(outcome);
    switch (outcome) {
        case DiscoveryOutcome::NoPortList:
        case DiscoveryOutcome::NoBox:
            window.statusText = text;
            window.connect.enabled = false;
            break;
        case DiscoveryOutcome::FirmwareNotReady:
            window.firmware.visible = true;
            break;
        case DiscoveryOutcome::Ready:
            window.load.enabled = true;
            window.firmware.visible = true;
            break;
        case DiscoveryOutcome::WrongSignature:
        case DiscoveryOutcome::CapacityFailed:
            break;
    }
    // The window is told of its new state before the message is shown.
    window.Changed();
    messages.Show(Info(text));
    return outcome;
}

}  // namespace

DiscoveryOutcome RunDiscovery(const std::optional<std::vector<std::string>>& ports, Link& link,
                              ProgrammerInfo& info, WindowModel& window, MessageSink& messages,
                              const PortRefused& refused) {
    // No list at all differs from an empty one: an empty list skips the loop and ends as `NoBox`.
    if (!ports) return Finish(DiscoveryOutcome::NoPortList, window, messages);
    CSerialPort& port = link.Port();
    for (const std::string& device : *ports) {
        if (!port.Open(device, CSerialPort::kBoxBitRate)) {
            // A port that won't open never ends the search; it is passed to the caller, if a
            // callback was given, only when the user can do something about the error.
            if (refused && IsUserFixable(port.LastOpenError())) {
                refused({device, port.LastOpenError()});
            }
            continue;
        }
        uint8_t* frame = link.Frame();
        std::fill_n(frame, 10, 0);
        int length = link.StoreCommand(cmd::kProbe);
        if (link.QuickExchange(length, kProbeReplyLength) != ExchangeResult::Ok) {
            port.Close();
            continue;
        }
        // `Ok` already means that the full reply length was read, so this call really tests the
        // first two bytes, 0x55 0x06.
        if (!FullTest(frame, kProbeReplyLength, kProbeReplyLength)) {
            port.Close();
            return Finish(DiscoveryOutcome::WrongSignature, window, messages);
        }
        info.firmwareReady = frame[4];
        if (info.firmwareReady == 0) {
            return Finish(DiscoveryOutcome::FirmwareNotReady, window, messages);
        }
        length = link.StoreCommand(cmd::kCapacityQuery);
        if (link.QuickExchange(length, kCapacityReplyLength) != ExchangeResult::Ok) {
            port.Close();
            return Finish(DiscoveryOutcome::CapacityFailed, window, messages);
        }
        // A reported capacity below the minimum, zero included, is raised to it.
        info.programmerCapacity = std::max<uint32_t>(GetLE16(&frame[4]), kMinimumCapacityKb);
        return Finish(DiscoveryOutcome::Ready, window, messages);
    }
    return Finish(DiscoveryOutcome::NoBox, window, messages);
}

}  // namespace pellox
