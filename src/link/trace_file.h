// The trace of a run (--trace FILE of both programs): one line of readable text for every
// frame sent and every read that took bytes, with the time since the trace began to the
// microsecond and the step it belongs to:
//
//      0.512034 [Connect step 3] > AA 60  (RL78 signature)
//      0.513310 [Connect step 3] < 55 06 1B 00 10 00 06 ...
//
// ">" is a frame sent (written to the line before it goes out), "<" the bytes one read took,
// "!" a frame that did not go out in full. Bytes that waited on the line when a frame was
// about to go out are read and dropped: "<" with "(left over, dropped)" after them. The target's ID
// code is shown as "**" wherever a frame carries it. Every line reaches the file as it is written,
// so that the trace of a run that hung or was killed is complete up to that moment.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "link/link_trace.h"

namespace pellox {

class TraceFile final : public LinkTrace {
public:
    // `families` names the target families' commands and says which carry the ID code; the
    // trace masks what it says (it is the session's FamilyCommand in the programs).
    explicit TraceFile(CommandLookup families) : families_(families) {}
    ~TraceFile() override;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Creates (or empties) `path` and writes the heading: what runs (`what`, such as
    // "pellox write") and when it began. False with `error` set when the file cannot be
    // written.
    bool Open(const std::string& path, const std::string& what, std::string& error);
    bool IsOpen() const { return file_ != nullptr; }

    void Step(std::string_view name) override;
    void Sending(std::span<const uint8_t> frame) override;
    void SendFailed(int written) override;
    void Received(std::span<const uint8_t> bytes) override;
    void Dropped(std::span<const uint8_t> bytes) override;

private:
    void Line(char direction, const std::string& text);

    CommandLookup families_;
    std::FILE* file_ = nullptr;
    std::chrono::steady_clock::time_point start_;
    std::string step_;
    std::size_t lastFrameLength_ = 0;
};

// The name of a command code as the trace shows it ("RL78 signature"): the box's own, or a
// family's that `families` finds; "unknown command" for a code the programs never send.
const char* CommandName(uint8_t code, CommandLookup families);

}  // namespace pellox
