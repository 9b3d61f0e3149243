// The link to the box: the port (link/port.h), the buffer every frame goes out of, the buffer
// every reply is read into, and the exchanges that send a frame and read its reply. The two
// buffers are apart, so that no reply can overwrite the frame it answers. The frames and replies
// travel over the port itself, or over another line given in its place (a scripted line in the fuzz
// targets and in the tests that count the polls of each step). Every frame written and every byte
// read passes here, and a trace given to the link hears them all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "link/exchange.h"
#include "link/frames.h"
#include "link/link_trace.h"

namespace pellox {

class ByteLine;
class Pauser;
class Port;

class Link {
public:
    using FrameBuffer = std::array<uint8_t, kLongestFrame>;
    using ReplyBuffer = std::array<uint8_t, kReplyBufferSize>;

    Link(Port& port, Pauser& pauser);
    // Frames and replies over `line`; `port` is still the one that discovery opens.
    Link(Port& port, ByteLine& line, Pauser& pauser) : port_(port), line_(line), pauser_(pauser) {}

    // The frame being built: room for kLongestFrame bytes.
    uint8_t* Frame() { return frame_.data(); }
    const FrameBuffer& FrameBytes() const { return frame_; }
    // The replies, as the exchanges read them.
    ReplyBuffer& Reply() { return reply_; }
    const ReplyBuffer& Reply() const { return reply_; }
    pellox::Port& BoxPort() { return port_; }
    Pauser& Pauses() { return pauser_; }

    // Stores 0xAA and the code. Returns the frame length, 2.
    int StoreCommand(uint8_t code);
    // Stores 0xAA, the code, the count and the payload. Returns 4 + payload size.
    int StoreCommand(uint8_t code, uint16_t count, std::span<const uint8_t> payload);

    // Writes the first `length` bytes of the frame; true only when all went out.
    // Bytes queued before the frame goes out are dropped first (DropLeftOver).
    bool SendFrame(int length);
    // Writes a frame that follows one whose answer is still to come (a run of records the box
    // answers once, after the last): nothing is dropped, since an early answer to the frames
    // before, such as a refusal, is the one the caller will read.
    bool SendFollowingFrame(int length);
    // Reads and drops the bytes queued now. Before a frame is sent no reply is awaited, so
    // whatever waits is left over from a step that stopped waiting: a reply later than its
    // budget, or bytes past a reply's end. Taken for the answer to the next frame, it would
    // make every answer after it belong to the frame before, and the last frame's own answer
    // would never be read.
    void DropLeftOver();

    // Every exchange takes a reply only once all its bytes are queued, so that a reply
    // that arrives in pieces is taken whole; a poll that finds it incomplete reads nothing
    // and counts against the budget.

    // SendFrame, a pause of kQuickPauseMs, one read of `replyLength` bytes; Ok only when
    // that many were queued (the caller tests their content).
    ExchangeResult QuickExchange(int frameLength, int replyLength);
    // SendFrame, then polls until a reply passes the status test or the budget is spent.
    ExchangeResult PolledExchange(int frameLength, const PollPlan& waitFor);
    // Polls only: for a reply to a frame already sent.
    ExchangeResult Poll(const PollPlan& waitFor);
    // SendFrame, one pause, one read; status test.
    ExchangeResult DelayedExchange(int frameLength, int pauseMs, int replyLength, uint8_t status);
    // Up to kRetriedStartTries tries of the frame 0xAA code with a pause-first poll of
    // kRetriedStartPolls for a 6-byte acknowledgement.
    ExchangeResult RetriedStart(uint8_t code);
    // Polls for a 4-byte head with status `code`, then collects count + 1 further bytes
    // into the reply buffer from byte 4 (see CollectInto). NoReply when they do not all come;
    // `*tailBytes` receives how many did.
    ExchangeResult VariableReply(int frameLength, uint8_t code, int budget, PollOrder order,
                                 int* tailBytes = nullptr);

    // One read of at most `maximum` bytes into the reply buffer at `offset`, never past its
    // end.
    int ReadInto(std::size_t offset, int maximum);
    // Collects `count` bytes into the reply buffer from `offset` over several reads: what is
    // queued now, then up to `budget` polls of a pause and a read. Never writes past the
    // buffer (a count that would run past it collects only what fits and fails). Returns
    // the number of bytes collected; the reply is whole when that equals `count`.
    int CollectInto(std::size_t offset, int count, int budget = kReplyTailPolls);
    // True when at least `count` bytes are queued.
    bool Queued(int count);
    // One read of at most `maximum` queued bytes into a buffer of the caller's (the
    // monitor's own reply buffer).
    int Read(uint8_t* into, int maximum);

    // The trace that hears every frame and every byte (none: nullptr). The link does not
    // own it.
    void SetTrace(LinkTrace* trace) { trace_ = trace; }
    bool Tracing() const { return trace_ != nullptr; }
    // Names the step the frames that follow belong to, for the trace; nothing without one.
    void Step(std::string_view name) {
        if (trace_) trace_->Step(name);
    }

private:
    pellox::Port& port_;
    ByteLine& line_;
    Pauser& pauser_;
    LinkTrace* trace_ = nullptr;
    FrameBuffer frame_{};
    ReplyBuffer reply_{};
};

}  // namespace pellox
