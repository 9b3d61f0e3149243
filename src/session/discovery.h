// Finding the box: the first port that answers the probe with six bytes decides the outcome,
// and a ready box leaves its port open for the rest of the run. Where several boxes are
// plugged in, the ports after it can be probed too (each closed again) to list the others.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/outcome.h"
#include "link/port_access.h"

namespace pellox {

class Link;

inline constexpr uint32_t kMinimumCapacityKb = 640;
inline constexpr int kProbeReplyLength = 6;
inline constexpr int kCapacityReplyLength = 7;

// What discovery learns, kept for the rest of the run.
struct ProgrammerInfo {
    uint32_t firmwareReady = 0;       // byte 4 of the probe reply; 0 = needs new firmware
    uint32_t programmerCapacity = 0;  // image capacity in KB, never below 640 once read
};

enum class DiscoveryOutcome {
    NoPortList,        // "Can not find USB device!"
    NoBox,             // "Can not find Pellox!"
    WrongSignature,    // "Pellox is unnormal!"
    FirmwareNotReady,  // "Please upgrade the firmware!"
    CapacityFailed,    // "Pellox is unnormal!"
    Ready,             // "Pellox is OK!"
};

// What the user is told of the outcome.
Outcome OutcomeOf(DiscoveryOutcome outcome);

// True when a port answered as a box, ready or not: the search for the box may end.
inline bool BoxAnswered(DiscoveryOutcome outcome) {
    return outcome != DiscoveryOutcome::NoPortList && outcome != DiscoveryOutcome::NoBox;
}

// After a firmware update the box restarts: its port may go away for a moment, and the box
// answers again once its new firmware runs. It is looked for every kRestartRetryPeriodMs
// until it answers or kRestartWaitMs have passed.
inline constexpr int kRestartRetryPeriodMs = 500;
inline constexpr int kRestartWaitMs = 15000;

// Told of each port skipped for a reason its user can change (see IsUserFixable).
using PortRefused = std::function<void(const RefusedPort&)>;

// One port tried as the box, on the link's port (closed before the call): opened, probed,
// and its capacity asked for. A ready box (and one that asks for new firmware) stays open;
// every other port is closed again. NoBox when the port does not open or does not answer
// the probe; `refused`, when given, hears of a port the user could open after a change.
DiscoveryOutcome ProbePort(const std::string& device, Link& link, ProgrammerInfo& info,
                           const PortRefused& refused = {});

// A port that answered the probe as a box (BoxAnswered), or none.
struct FoundBox {
    std::string device;  // empty when no port answered
    DiscoveryOutcome outcome = DiscoveryOutcome::NoBox;
};

// Tries the ports in order until one answers as a box (ProbePort); the ports after it are
// not tried. `ports` is nullopt when the system offers no list of serial ports at all
// (NoPortList). Ports that do not open are skipped without a message; `refused`, when given,
// hears of those the user could open after a change.
FoundBox FindFirstBox(const std::optional<std::vector<std::string>>& ports, Link& link,
                      ProgrammerInfo& info, const PortRefused& refused = {});

// FindFirstBox's outcome: a ready box (and one that asks for new firmware) stays open on the
// link's port.
DiscoveryOutcome RunDiscovery(const std::optional<std::vector<std::string>>& ports, Link& link,
                              ProgrammerInfo& info, const PortRefused& refused = {});

// Every port of `ports` that answers as a box, in their order: each probed on the link's
// port (closed before the call) and closed again, so that none stays open.
std::vector<FoundBox> FindEveryBox(const std::vector<std::string>& ports, Link& link,
                                   const PortRefused& refused = {});

}  // namespace pellox
