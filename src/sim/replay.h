// A recorded box: the simulated box answers as the box in a trace did (--trace FILE of the
// programs; pellox-sim --replay TRACE, --simulate --replay TRACE), so that a run of a real
// box, a report from the field included, runs again without the hardware.
//
// The trace is read here, by the simulator's own reading of its text: a frame line
// ("> AA 62 ..."), the reads that follow it ("< 55 06 ...", "(left over, dropped)" ones too),
// the remarks ("# command: ...", "# stop ...", "# end: ..."). Each frame the host sends is
// held against the trace's next frame line byte by byte ("**", a masked ID code byte, matches
// any byte); a whole frame that matches is answered with the reads that followed it, each
// read's bytes one piece, sent as long after the frame as the trace read them. A frame that
// differs ends the replay: the box says where (the trace's line, its step, the byte and both
// values) and answers nothing more, as a box gone silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/box.h"

namespace pellox::sim {

// A trace file is read whole; one larger than this is refused. A Write of the largest image
// traces some ten megabytes.
inline constexpr std::size_t kLongestTraceBytes = std::size_t{64} << 20;
// The most bytes one line of a trace may show: the longest frame (a 16-bit count and its
// head) and the longest read.
inline constexpr std::size_t kLongestTraceLineBytes = 4 + 0xFFFF;
// A masked byte of a frame line ("**").
inline constexpr int kMaskedByte = -1;

// The bytes one read of the host took, and when.
struct TracePiece {
    std::size_t line = 0;  // the trace's line, counted from 1
    int64_t afterUs = 0;   // microseconds after the frame's line
    Bytes bytes;
    bool leftOver = false;  // read and dropped before the next frame went out: it came late
};

// A frame the host sent, and what the box answered to it.
struct TraceFrame {
    std::size_t line = 0;
    std::string step;
    int64_t atUs = 0;
    std::vector<int> bytes;  // 0-255, or kMaskedByte
    std::vector<TracePiece> replies;
};

// The trace's last line: how the run ended.
struct TraceEnding {
    int exitStatus = 0;
    std::string outcome;  // the outcome's name ("WriteCompleted")
    std::string message;  // what the user was told last ("Write successfully completed.")
    bool operator==(const TraceEnding&) const = default;
};

struct RecordedRun {
    std::vector<std::string> heading;  // the remarks before the first frame, without "# "
    std::string command;               // the command line of "# command: "
    std::vector<TraceFrame> frames;
    // The user stopped the run once the first `framesBeforeStop` frames were answered
    // ("# stop" remark); none when unset.
    std::optional<std::size_t> framesBeforeStop;
    std::optional<TraceEnding> ending;  // none: the run was killed, its trace cut short
};

// Reads the text of a trace. A probe that nothing answered (a port without the box, or the
// box still restarting) is left out: the replaying box is the box's port. A last line cut off
// in the middle counts as far as its whole bytes go. False with `error` naming the line when
// a line is of no form a trace has.
bool ReadRecordedRun(std::string_view text, RecordedRun& run, std::string& error);
bool ReadRecordedRunFile(const std::string& path, RecordedRun& run, std::string& error);

// The closing line's text after "# end: " ("exit status 1, TimeOut: Time out error!"), and
// back; a newline in the message is written "\n", a backslash "\\".
std::string EndingText(const TraceEnding& ending);
std::optional<TraceEnding> EndingOfText(std::string_view text);

// How the delays of the trace are kept.
struct ReplayPace {
    // The delays divided by this (2: twice as fast); 0: every piece at once.
    double speed = 1.0;
    // On the machine's clock (a terminal): the first piece of an answer that the host read in
    // time goes out as soon as its frame is in, and the pieces after it keep their distance
    // from it. A trace holds when the host read the bytes, not when they came, and that moment
    // has the host's own lateness in it: a probe's answer shows 10 to 20 ms after its frame
    // because the host reads once after a 10 ms pause and may wake late. Sent at that moment
    // again it would miss a host that wakes on time. Pieces read late (left over before the
    // next frame) keep their moment. Off on a clock of the port's own, where the host's
    // pauses are exact and every delay is kept as it is.
    bool firstPieceAtOnce = false;
};

class Replayer {
public:
    Replayer(std::shared_ptr<const RecordedRun> run, ReplayPace pace);

    // Takes bytes from the host; returns the pieces to send, and adds what happened to `log`
    // (frames, pieces, and a note where the replay ends).
    std::vector<Output> Receive(const uint8_t* data, std::size_t size, std::vector<LogEntry>& log);

    // True once the replay has passed the point where the user stopped the recorded run.
    bool StopDue() const;
    // A frame differed from the trace: nothing is answered any more.
    bool Diverged() const { return diverged_; }
    // The trace's frames not yet received.
    std::size_t FramesLeft() const { return run_->frames.size() - next_; }
    const RecordedRun& Run() const { return *run_; }

private:
    void Answer(const TraceFrame& frame, std::vector<Output>& out, std::vector<LogEntry>& log);

    std::shared_ptr<const RecordedRun> run_;
    ReplayPace pace_;
    std::size_t next_ = 0;  // the frame expected next
    Bytes receiving_;       // its bytes received so far
    bool diverged_ = false;
    bool toldEnd_ = false;  // the note that the trace has no more frames was logged
};

}  // namespace pellox::sim
