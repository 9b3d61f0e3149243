// What a trace of the link hears: every frame the link writes, every byte it reads, and the
// step they belong to. The link is the one place every frame passes; the names of the steps
// come from the layers that run them (Connect's run, the monitor's job), told to the link
// before their frames go out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "link/frames.h"

namespace pellox {

// Finds a command code that is not the box's own: the target families' (their modules, above
// the link, name them). nullptr for a code none sends.
using CommandLookup = const CommandInfo* (*)(uint8_t code);

class LinkTrace {
public:
    virtual ~LinkTrace() = default;
    // The step the frames and bytes that follow belong to ("Connect step 3", "Write page 5
    // of 12 at 0x0001FF00").
    virtual void Step(std::string_view name) = 0;
    // A frame about to be written, before it goes out: a write that hangs or a program that
    // is killed in it still leaves the frame in the trace.
    virtual void Sending(std::span<const uint8_t> frame) = 0;
    // The frame just sent did not go out in full: `written` of its bytes did.
    virtual void SendFailed(int written) = 0;
    // Bytes one read took off the line (never an empty read).
    virtual void Received(std::span<const uint8_t> bytes) = 0;
    // Bytes one read took off the line and dropped: they were queued before a frame went out,
    // so no step awaited them.
    virtual void Dropped(std::span<const uint8_t> bytes) = 0;
};

// The bytes of a command frame that hold the target's ID code, which a trace must not show:
// bytes 6-21 of the frames whose command `families` says carries it (the ID code frames of
// the families) and the ID code field of the Load title record. Empty for any other frame.
struct FrameField {
    std::size_t first = 0;
    std::size_t count = 0;
    bool Holds(std::size_t index) const { return index >= first && index - first < count; }
};
FrameField IdCodeField(std::span<const uint8_t> frame, CommandLookup families);

}  // namespace pellox
