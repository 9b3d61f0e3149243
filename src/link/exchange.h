// What an exchange waits for and how it ended: the reply length, status and poll budget, the result
// and the message a failed exchange gives the user. The exchanges themselves are Link's
// (link/link.h). Waits are counted in polls (one pause of kPollPauseMs and one read),
// never in clock time.
#pragma once

#include <cstdint>
#include <optional>

#include "core/outcome.h"
#include "link/frames.h"

namespace pellox {

enum class PollOrder {
    PauseFirst,  // pause before every read
    ReadFirst,   // read first, pause only after a failed poll
};

enum class ExchangeResult {
    Ok,
    WriteFailed,  // the frame was not written in full: "Programmer is broken"
    NoReply,      // budget spent or single read failed; the caller names the step
    Refused,      // a reply with the abort status ended the polls at once
};

struct PollPlan {
    int replyLength = kAckLength;
    std::optional<uint8_t> status = kStatusDone;  // nullopt: any reply of the length
    int budget = 100;
    PollOrder order = PollOrder::PauseFirst;
    std::optional<uint8_t> abortStatus;  // a reply with this status fails at once
};

inline constexpr int kPollPauseMs = 1;
inline constexpr int kQuickPauseMs = 10;
inline constexpr int kRetriedStartTries = 5;
inline constexpr int kRetriedStartPolls = 500;
// The rest of a long reply is collected over several reads: a terminal hands out at most
// 4095 bytes a read, and the bytes arrive in USB packets over time. Polls of kPollPauseMs;
// the longest reply a count can announce (65,540 bytes) takes 0.72 s on the wire at
// 1,000,000 bit/s.
inline constexpr int kReplyTailPolls = 1500;

// The polled acknowledgement most exchanges wait for: 6 bytes with status 0x06, polled
// pause first, `budget` polls.
inline PollPlan AckPoll(int budget) {
    return {kAckLength, kStatusDone, budget, PollOrder::PauseFirst, {}};
}

// What the user is told of an exchange: nothing for Ok; ProgrammerBroken when the frame
// did not go out in full (the box is gone or broken); otherwise `noReply`, the outcome the
// step names for a reply that did not come or was not the one awaited.
Result ExchangeOutcome(ExchangeResult result, Outcome noReply);

}  // namespace pellox
