// The trace of a run (--trace FILE of both programs): its heading, then one line of readable
// text for every frame sent and every read that took bytes, with the time since the trace
// began to the microsecond and the step it belongs to, then how the run ended:
//
//   # pellox 0.1.0 on Linux 6.1.0-18-amd64 x86_64
//   # command: pellox write --group rx61x --id-code ** app.mot
//   # trace begun 2024-05-02 10:11:12 (local time); ...
//   # ports tried, in order: /dev/ttyACM0, /dev/ttyS0
//        0.512034 [Connect step 3] > AA 60  (RL78 signature)
//        0.513310 [Connect step 3] < 55 06 1B 00 10 00 06 ...
//   # end: exit status 0, WriteCompleted: Write successfully completed.
//
// ">" is a frame sent (written to the line before it goes out), "<" the bytes one read took,
// "!" a frame that did not go out in full. Bytes that waited on the line when a frame was
// about to go out are read and dropped: "<" with "(left over, dropped)" after them. The target's ID
// code is shown as "**" wherever a frame carries it, and the heading's command line shows no
// secret. "# stop" marks where the user's stop was seen. Every line reaches the file as it is
// written, so that the trace of a run that hung or was killed is complete up to that moment
// (it has no last line then). The last line names the run's first failure that the user was
// told, or without one the last result told. A remark's text is on one line: a newline in it
// is written as a backslash and n, a backslash as two. The simulated box plays a trace back
// (sim/replay.h).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "core/clock.h"
#include "core/outcome.h"
#include "link/link_trace.h"

namespace pellox {

// What the heading of a trace names besides the host system.
struct TraceHeading {
    std::string program;  // the program and its version: "pellox 0.1.0"
    std::string command;  // the command line, its secrets masked (CommandLineForTrace)
};

class TraceFile final : public LinkTrace {
public:
    // `families` names the target families' commands and says which carry the ID code; the
    // trace masks what it says (it is the session's FamilyCommand in the programs).
    explicit TraceFile(CommandLookup families) : families_(families) {}
    ~TraceFile() override;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Creates (or empties) `path` and writes the heading: the program, the host system, the
    // command line and when the trace began. False with `error` set when the file cannot be
    // written.
    bool Open(const std::string& path, const TraceHeading& heading, std::string& error);
    bool IsOpen() const { return file_ != nullptr; }
    // The clock of the lines' times from now on (the machine's steady clock until then): the
    // clock of the port the frames go over, so that a replay keeps the delays its host waited
    // (a simulated box in the process has a clock of its own). Given before the first frame.
    void SetClock(TimeSource& clock);

    // A remark line, "# text" (the ports tried).
    void Note(const std::string& text);
    // The user asked to stop, and the run saw it here: "# stop" (once).
    void Stopped();
    // The user was told `result`. The first failure told, or without one the last result
    // told, goes into the last line.
    void Told(const Result& result);
    // The last line: the exit status, and the outcome's name and the message of that result.
    // The file is closed after it.
    void End(int exitStatus);

    void Step(std::string_view name) override;
    void Sending(std::span<const uint8_t> frame) override;
    void SendFailed(int written) override;
    void Received(std::span<const uint8_t> bytes) override;
    void Dropped(std::span<const uint8_t> bytes) override;

private:
    void Line(char direction, const std::string& text);

    CommandLookup families_;
    std::FILE* file_ = nullptr;
    SteadyTime steady_;
    TimeSource* clock_ = &steady_;
    TimeSource::TimePoint start_;
    std::string step_;
    std::size_t lastFrameLength_ = 0;
    bool stopped_ = false;
    Result told_;
};

// The name of a command code as the trace shows it ("RL78 signature"): the box's own, or a
// family's that `families` finds; "unknown command" for a code the programs never send.
const char* CommandName(uint8_t code, CommandLookup families);

}  // namespace pellox
