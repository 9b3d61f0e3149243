/*
 * Sends a frame and waits for its reply in several patterns: one short pause, one pause of the
 * caller's choice, or repeated polls. They share the reply buffer, so a reply must be used before
 * the next exchange overwrites it. A frame that can't be sent in full ends an exchange before any
 * waiting.
 */
#include "link/exchange.h"

#include "core/clock.h"
#include "link/link.h"
#include "link/port.h"

namespace pellox {

Result ExchangeOutcome(ExchangeResult result, Outcome noReply) {
    switch (result) {
        case ExchangeResult::Ok:
            return Outcome::Ok;
        case ExchangeResult::WriteFailed:
            return Outcome::ProgrammerBroken;
        case ExchangeResult::NoReply:
        case ExchangeResult::Refused:
            break;
    }
    return noReply;
}

ExchangeResult Link::QuickExchange(int frameLength, int replyLength) {
    if (!SendFrame(frameLength)) return ExchangeResult::WriteFailed;
    pauser_.PauseMs(kQuickPauseMs);
    if (!Queued(replyLength)) return ExchangeResult::NoReply;
    return ReadInto(0, replyLength) == replyLength ? ExchangeResult::Ok : ExchangeResult::NoReply;
}

ExchangeResult Link::Poll(const PollPlan& waitFor) {
    for (int poll = 0; poll < waitFor.budget; ++poll) {
        if (waitFor.order == PollOrder::PauseFirst) pauser_.PauseMs(kPollPauseMs);
        // Too few queued bytes count as an empty poll and are left unread until a later one.
        int got = Queued(waitFor.replyLength) ? ReadInto(0, waitFor.replyLength) : 0;
        if (got == waitFor.replyLength) {
            uint8_t status = reply_[1];
            // With no status set, any reply of the right length will do. A reply with another
            // status, unless it is the abort status, uses up its poll and the wait goes on.
            if (!waitFor.status || status == *waitFor.status) return ExchangeResult::Ok;
            if (waitFor.abortStatus && status == *waitFor.abortStatus)
                return ExchangeResult::Refused;
        }
        if (waitFor.order == PollOrder::ReadFirst) pauser_.PauseMs(kPollPauseMs);
    }
    return ExchangeResult::NoReply;
}

ExchangeResult Link::PolledExchange(int frameLength, const PollPlan& waitFor) {
    if (!SendFrame(frameLength)) return ExchangeResult::WriteFailed;
    return Poll(waitFor);
}

ExchangeResult Link::DelayedExchange(int frameLength, int pauseMs, int replyLength,
                                     uint8_t status) {
    if (!SendFrame(frameLength)) return ExchangeResult::WriteFailed;
    pauser_.PauseMs(pauseMs);
    int got = Queued(replyLength) ? ReadInto(0, replyLength) : 0;
    return StatusTest(reply_.data(), got, replyLength, status) ? ExchangeResult::Ok
                                                               : ExchangeResult::NoReply;
}

ExchangeResult Link::RetriedStart(uint8_t code) {
    const PollPlan waitFor = AckPoll(kRetriedStartPolls);
    for (int attempt = 0; attempt < kRetriedStartTries; ++attempt) {
        int length = StoreCommand(code);
        ExchangeResult result = PolledExchange(length, waitFor);
        // Only silence is worth another try; a failed write ends the attempts at once. A box that
        // never answers costs 5 x 500 = 2500 polls.
        if (result != ExchangeResult::NoReply) return result;
    }
    return ExchangeResult::NoReply;
}

ExchangeResult Link::VariableReply(int frameLength, uint8_t code, int budget, PollOrder order,
                                   int* tailBytes) {
    const PollPlan head{kReplyHeadLength, code, budget, order, {}};
    ExchangeResult result = PolledExchange(frameLength, head);
    // Cleared before the first return, so the caller reads 0 when the head didn't come.
    if (tailBytes) *tailBytes = 0;
    if (result != ExchangeResult::Ok) return result;
    // A count of 0x0010 asks for 17 bytes, stored behind the 4-byte head. The largest count,
    // 0xFFFF, asks for 65536, which just fills the reply buffer size.
    int wanted = GetLE16(&reply_[2]) + 1;  // the data and one closing byte
    int got = CollectInto(kReplyHeadLength, wanted);
    if (tailBytes) *tailBytes = got;
    return got == wanted ? ExchangeResult::Ok : ExchangeResult::NoReply;
}

}  // namespace pellox
