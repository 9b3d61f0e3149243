// A connect sequence as a table of steps: each row one exchange (its frame, how the reply is
// awaited, the outcome its failure gives), how far the bar moves after it, and what its reply
// stores in the session. Rows whose exchange is not a single frame and reply (a loop over
// records, a step the target may skip) run code of their own. The families' sequences are
// such tables (connect_rl78.cpp, connect_rx.cpp, connect_areas.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/outcome.h"
#include "link/exchange.h"

namespace pellox {

class ConnectRun;
struct SessionSettings;

enum class StepExchange {
    None,      // no frame: the row only stores and moves the bar
    Polled,    // the frame, then polls per `plan` (ConnectRun::Exchange: a stop asked for
               // before it sends nothing)
    Delayed,   // the frame, one pause of `pauseMs`, one read of plan.replyLength bytes
               // whose status is *plan.status (Link::DelayedExchange)
    Variable,  // the frame, then a reply of a 4-byte head with status `code` and its count
               // of further bytes, polled per plan.budget and plan.order
    Own,       // the row's `own` runs its exchanges itself
};

// The largest payload a row's frame carries.
inline constexpr std::size_t kStepPayloadSize = 32;

struct ConnectStep {
    uint8_t code = 0;  // the frame's command code
    StepExchange exchange = StepExchange::Polled;
    PollPlan plan{};
    int pauseMs = 0;  // Delayed
    // The outcome when the frame's exchange fails. Unread on Own rows, whose `own` sets the
    // outcome itself, and on None rows, which exchange nothing.
    Outcome failure = Outcome::ConnectAbnormal;
    // The frame's payload from the session into `into` (room for kStepPayloadSize bytes);
    // its length. None: the frame is 0xAA and the code alone.
    std::size_t (*payload)(const SessionSettings& settings, uint8_t* into) = nullptr;
    // The frame's count field where it is not the payload's length (-1: it is).
    int count = -1;
    // Own: the step's exchanges; false once the Connect has failed.
    bool (*own)(ConnectRun& run) = nullptr;
    // How many steps the bar moves after the exchange.
    int progress = 1;
    // The step counts without moving the bar (ConnectRun::SilentStep), before `store`.
    bool silent = false;
    // After the bar: what the reply (in the link's buffer) stores in the session; false
    // once the Connect has failed (a reply that cannot be held fails it ConnectAbnormal).
    bool (*store)(ConnectRun& run) = nullptr;
};

// Runs the rows in order; false at the first that fails (run.failure says why).
bool RunConnectSteps(ConnectRun& run, std::span<const ConnectStep> steps);

// Payload of the connect frame 0x01 that every sequence opens with: the group and the
// interface mode.
std::size_t GroupAndModePayload(const SessionSettings& settings, uint8_t* into);
// The bit rate in hundreds of bits a second, big-endian (RL78, RX65x-RX72x, RA).
std::size_t BitRateHundredsPayload(const SessionSettings& settings, uint8_t* into);
// ForgetIDCode as a 16-bit little-endian number, then the 16 bytes of IDCode.
std::size_t IdCodePayload(const SessionSettings& settings, uint8_t* into);

}  // namespace pellox
