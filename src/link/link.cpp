/*
 * Moves command frames out and replies in over one line. StoreCommand builds a frame at the front
 * of its buffer and returns the length that SendFrame takes; SendFrame empties the line of stale
 * bytes, then leaves the write to SendFollowingFrame. ReadInto fills the reply buffer through
 * Read, and CollectInto repeats it until the reply is complete or its polls run out.
 */
#include "link/link.h"

#include <algorithm>

#include "core/clock.h"
#include "link/port.h"

namespace pellox {

Link::Link(Port& port, Pauser& pauser) : Link(port, port, pauser) {}

int Link::StoreCommand(uint8_t code) {
    frame_[0] = kCommandMark;
    frame_[1] = code;
    return 2;
}

int Link::StoreCommand(uint8_t code, uint16_t count, std::span<const uint8_t> payload) {
    const int head = StoreFrameHead(frame_.data(), code, count);
    // A payload longer than the room behind the head is cut to fit; the returned length counts
    // only the bytes stored.
    std::size_t n = std::min(payload.size(), frame_.size() - head);
    std::copy_n(payload.begin(), n, frame_.begin() + head);
    return static_cast<int>(head + n);
}

bool Link::SendFrame(int length) {
    if (length <= 0 || static_cast<std::size_t>(length) > frame_.size()) return false;
    DropLeftOver();
    return SendFollowingFrame(length);
}

bool Link::SendFollowingFrame(int length) {
    if (length <= 0 || static_cast<std::size_t>(length) > frame_.size()) return false;
    const auto frame = std::span<const uint8_t>(frame_.data(), static_cast<std::size_t>(length));
    if (trace_) trace_->Sending(frame);
    const int written = line_.Write(frame.data(), length);
    if (trace_ && written != length) trace_->SendFailed(written);
    return written == length;
}

void Link::DropLeftOver() {
    // Only what is queued now: a line that keeps sending cannot hold the frame back.
    int waiting = line_.BytesWaiting();
    std::array<uint8_t, 64> scratch{};
    // 150 queued bytes leave in reads of 64, 64 and 22 when each read is filled. A read that gives
    // nothing ends the loop, since `waiting` would no longer shrink.
    while (waiting > 0) {
        const int got = line_.Read(scratch.data(), std::min<int>(waiting, scratch.size()));
        if (got <= 0) break;
        if (trace_) trace_->Dropped(std::span<const uint8_t>(scratch.data(), std::size_t(got)));
        waiting -= got;
    }
}

int Link::Read(uint8_t* into, int maximum) {
    if (maximum <= 0) return 0;
    const int got = line_.Read(into, maximum);
    if (trace_ && got > 0)
        trace_->Received(std::span<const uint8_t>(into, static_cast<std::size_t>(got)));
    return got;
}

int Link::ReadInto(std::size_t offset, int maximum) {
    if (offset >= reply_.size() || maximum <= 0) return 0;
    int room = static_cast<int>(reply_.size() - offset);
    return Read(reply_.data() + offset, std::min(maximum, room));
}

bool Link::Queued(int count) {
    return line_.BytesWaiting() >= count;
}

int Link::CollectInto(std::size_t offset, int count, int budget) {
    if (offset >= reply_.size() || count <= 0) return 0;
    const int room = static_cast<int>(reply_.size() - offset);
    const int wanted = std::min(count, room);
    int got = ReadInto(offset, wanted);
    // The first read costs no poll, so a budget of 0 still takes what is queued. With 10 bytes
    // wanted and 4 there, the next read asks for 6, stored 4 bytes further on.
    for (int poll = 0; got < wanted && poll < budget; ++poll) {
        pauser_.PauseMs(kPollPauseMs);
        got += ReadInto(offset + static_cast<std::size_t>(got), wanted - got);
    }
    return got;
}

}  // namespace pellox
