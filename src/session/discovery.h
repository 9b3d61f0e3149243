// Finding the box once at start: the first port that answers the probe with six bytes
// decides the outcome; a ready box leaves its port open for the rest of the run.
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

// Tries the ports in order. `ports` is nullopt when the system offers no list of serial
// ports at all. Ports that do not open are skipped without a message; `refused`, when
// given, hears of those the user could open after a change. A ready box (and one that asks
// for new firmware) stays open on the link's port.
DiscoveryOutcome RunDiscovery(const std::optional<std::vector<std::string>>& ports, Link& link,
                              ProgrammerInfo& info, const PortRefused& refused = {});

}  // namespace pellox
