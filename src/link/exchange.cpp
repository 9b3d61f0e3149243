#include "link/exchange.h"

#include <algorithm>

#include "core/clock.h"
#include "link/serial_port.h"

namespace pellox {

int Link::StoreCommand(uint8_t code) {
    buffer_[0] = kCommandMark;
    buffer_[1] = code;
    return 2;
}

int Link::StoreCommand(uint8_t code, uint16_t count, std::span<const uint8_t> payload) {
    buffer_[0] = kCommandMark;
    buffer_[1] = code;
    PutLE16(&buffer_[2], count);
    std::size_t n = std::min(payload.size(), buffer_.size() - 4);
    std::copy_n(payload.begin(), n, buffer_.begin() + 4);
    return static_cast<int>(4 + n);
}

bool Link::SendFrame(int length) {
    if (length <= 0 || static_cast<std::size_t>(length) > buffer_.size()) return false;
    return port_.Write(buffer_.data(), length) == length;
}

int Link::ReadInto(std::size_t offset, int maximum) {
    if (offset >= buffer_.size() || maximum <= 0) return 0;
    int room = static_cast<int>(buffer_.size() - offset);
    return port_.Read(buffer_.data() + offset, std::min(maximum, room));
}

bool Link::Queued(int count) {
    return port_.BytesWaiting() >= count;
}

int Link::CollectInto(std::size_t offset, int count, int budget) {
    if (offset >= buffer_.size() || count <= 0) return 0;
    const int room = static_cast<int>(buffer_.size() - offset);
    const int wanted = std::min(count, room);
    int got = ReadInto(offset, wanted);
    for (int poll = 0; got < wanted && poll < budget; ++poll) {
        pauser_.PauseMs(kPollPauseMs);
        got += ReadInto(offset + static_cast<std::size_t>(got), wanted - got);
    }
    return got;
}

ExchangeResult Link::QuickExchange(int frameLength, int replyLength) {
    if (!SendFrame(frameLength)) return ExchangeResult::WriteFailed;
    pauser_.PauseMs(kQuickPauseMs);
    if (!Queued(replyLength)) return ExchangeResult::NoReply;
    return ReadInto(0, replyLength) == replyLength ? ExchangeResult::Ok : ExchangeResult::NoReply;
}

ExchangeResult Link::Poll(const PollSpec& waitFor) {
    for (int poll = 0; poll < waitFor.budget; ++poll) {
        if (waitFor.order == PollOrder::PauseFirst) pauser_.PauseMs(kPollPauseMs);
        int got = Queued(waitFor.replyLength) ? ReadInto(0, waitFor.replyLength) : 0;
        if (got == waitFor.replyLength) {
            uint8_t status = buffer_[1];
            if (!waitFor.status || status == *waitFor.status) return ExchangeResult::Ok;
            if (waitFor.abortStatus && status == *waitFor.abortStatus)
                return ExchangeResult::Refused;
        }
        if (waitFor.order == PollOrder::ReadFirst) pauser_.PauseMs(kPollPauseMs);
    }
    return ExchangeResult::NoReply;
}

ExchangeResult Link::PolledExchange(int frameLength, const PollSpec& waitFor) {
    if (!SendFrame(frameLength)) return ExchangeResult::WriteFailed;
    return Poll(waitFor);
}

ExchangeResult Link::DelayedExchange(int frameLength, int pauseMs, int replyLength,
                                     uint8_t status) {
    if (!SendFrame(frameLength)) return ExchangeResult::WriteFailed;
    pauser_.PauseMs(pauseMs);
    int got = Queued(replyLength) ? ReadInto(0, replyLength) : 0;
    return StatusTest(buffer_.data(), got, replyLength, status) ? ExchangeResult::Ok
                                                                : ExchangeResult::NoReply;
}

ExchangeResult Link::RetriedStart(uint8_t code) {
    const PollSpec waitFor{kAckLength, kStatusDone, kRetriedStartPolls, PollOrder::PauseFirst, {}};
    for (int attempt = 0; attempt < kRetriedStartTries; ++attempt) {
        // A reply read into the buffer overwrote the frame: store it again each time.
        int length = StoreCommand(code);
        ExchangeResult result = PolledExchange(length, waitFor);
        if (result != ExchangeResult::NoReply) return result;
    }
    return ExchangeResult::NoReply;
}

ExchangeResult Link::VariableReply(int frameLength, uint8_t code, int budget, PollOrder order,
                                   int* tailBytes) {
    const PollSpec head{kReplyHeadLength, code, budget, order, {}};
    ExchangeResult result = PolledExchange(frameLength, head);
    if (tailBytes) *tailBytes = 0;
    if (result != ExchangeResult::Ok) return result;
    int wanted = GetLE16(&buffer_[2]) + 1;  // the data and one closing byte
    int got = CollectInto(kReplyHeadLength, wanted);
    if (tailBytes) *tailBytes = got;
    return got == wanted ? ExchangeResult::Ok : ExchangeResult::NoReply;
}

}  // namespace pellox
