/*
 * Writes a run's log as text: a heading, one line per transfer, remarks and a closing line. The
 * transfer methods turn bytes into hex and pass them to one line writer, which adds the elapsed
 * time and the current step. Sent frames are first looked up in the command tables, which give
 * both the name shown and the bytes to mask. Without an open file the writers do nothing, so
 * callers need not check. The clock, the start time and the step are shared by all transfer lines.
 */
#include "link/trace_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/host_system.h"
#include "link/frames.h"

namespace pellox {

namespace {

// " AA 60 ..." with "**" for the bytes of `hidden`.
std::string Hex(std::span<const uint8_t> bytes, FrameField hidden = {}) {
    // Each byte becomes a space and two digits, high half first: 0xA6 gives " A6". That is why
    // three characters per byte are reserved.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += ' ';
        // The position is tested for each byte present, so a masked field may reach past the end
        // of a short frame without harm.
        if (hidden.Holds(i)) {
            text += "**";
        } else {
            text += kDigits[bytes[i] >> 4];
            text += kDigits[bytes[i] & 0x0F];
        }
    }
    return text;
}

// A text on one line of the trace: a newline is written as a backslash and n, a backslash
// as two.
std::string OneLine(const std::string& text) {
    // A carriage return is escaped too, as a backslash and r. Doubling the backslash keeps a
    // literal backslash followed by n distinct from an escaped newline.
    std::string line;
    for (char c : text) {
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

// The box's own table is searched first, so a family cannot redefine a code found there. An empty
// `families` is allowed, and the result is null when neither knows the code.
const CommandInfo* FindCommand(uint8_t code, CommandLookup families) {
    for (const CommandInfo& c : kBoxCommands)
        if (c.code == code) return &c;
    return families ? families(code) : nullptr;
}

const char* CommandName(uint8_t code, CommandLookup families) {
    const CommandInfo* c = FindCommand(code, families);
    return c ? c->name : "unknown command";
}

// Finds the bytes to mask in a frame to be sent. An empty field means nothing is hidden, as for a
// frame under two bytes or one without the command mark. A command flagged as carrying the ID code
// has it at a fixed place; a record load has it only when its little-endian address, in bytes 4 to
// 7, is the title record. The size check of 8 must come before that address is read.
FrameField IdCodeField(std::span<const uint8_t> frame, CommandLookup families) {
    if (frame.size() < 2 || frame[0] != kCommandMark) return {};
    const uint8_t code = frame[1];
    std::size_t first = 0;
    if (const CommandInfo* c = FindCommand(code, families); c && c->carriesIdCode) {
        first = kIdCodeFrameCodeAt;
    } else if (code == cmd::kLoadRecord && frame.size() >= 8 &&
               GetLE32(&frame[4]) == box_address::kTitleRecord) {
        first = kTitleRecordIdCodeAt;
    } else {
        return {};
    }
    // Whatever part of the field the frame holds.
    return {first, kIdCodeBytes};
}

TraceFile::~TraceFile() {
    if (file_) std::fclose(file_);
}

// Opening again closes the earlier file first. On failure `file_` stays null, so later trace calls
// write nothing and the run can go on.
bool TraceFile::Open(const std::string& path, const TraceHeading& heading, std::string& error) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write the trace '" + path + "': " + std::strerror(errno);
        return false;
    }
    // Line times count from here, on the trace's clock; the wall-clock time below only goes into
    // the heading.
    start_ = clock_->Now();
    const std::time_t now = std::time(nullptr);
    char when[32] = "";
    if (const std::tm* local = std::localtime(&now))
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local);
    std::fprintf(file_,
                 "# %s on %s\n"
                 "# command: %s\n"
                 "# trace begun %s (local time); seconds since then [step] > frame sent, < bytes "
                 "received, ! frame not sent in full; ** the ID code\n",
                 heading.program.c_str(), HostSystem().c_str(),
                 OneLine(heading.command.empty() ? heading.program : heading.command).c_str(),
                 when);
    std::fflush(file_);
    step_ = "start";
    return true;
}

// The start is taken again because time points of two different clocks cannot be subtracted from
// each other.
void TraceFile::SetClock(TimeSource& clock) {
    clock_ = &clock;
    start_ = clock_->Now();
}

void TraceFile::Note(const std::string& text) {
    if (!file_) return;
    std::fprintf(file_, "# %s\n", OneLine(text).c_str());
    std::fflush(file_);
}

void TraceFile::Stopped() {
    if (stopped_) return;
    stopped_ = true;
    Note("stop: the user asked to stop, and the run stopped here");
}

void TraceFile::Told(const Result& result) {
    // The first failure decides how the run ends (a Disconnect that fails after it, as a box
    // gone silent makes it, changes nothing); without one, what was told last.
    if (result.HasMessage() && (told_.Succeeded() || !told_.HasMessage())) told_ = result;
}

// After this `file_` is null, so a second call or a late transfer line is ignored.
void TraceFile::End(int exitStatus) {
    if (!file_) return;
    std::fprintf(file_, "# end: exit status %d, %s: %s\n", exitStatus, OutcomeName(told_.outcome),
                 OneLine(told_.Text()).c_str());
    std::fclose(file_);
    file_ = nullptr;
}

void TraceFile::Step(std::string_view name) {
    step_.assign(name.begin(), name.end());
}

void TraceFile::Line(char direction, const std::string& text) {
    if (!file_) return;
    // The time is clamped at zero, so the split below never yields a negative part. For example,
    // 1250003 microseconds become 1 and 250003, printed as 1.250003; the six-digit padding keeps
    // 513 microseconds as 0.000513.
    const auto us = std::max<long long>(
        std::chrono::duration_cast<std::chrono::microseconds>(clock_->Now() - start_).count(), 0);
    const auto seconds = static_cast<long long>(us / 1000000);
    const auto micro = static_cast<long long>(us % 1000000);
    std::fprintf(file_, "%6lld.%06lld [%s] %c%s\n", seconds, micro, step_.c_str(), direction,
                 text.c_str());
    std::fflush(file_);
}

void TraceFile::Sending(std::span<const uint8_t> frame) {
    // Kept for SendFailed, which is told only how many bytes went out and reports them against the
    // frame passed here last.
    lastFrameLength_ = frame.size();
    std::string text = Hex(frame, IdCodeField(frame, families_));
    if (frame.size() >= 2) text += std::string("  (") + CommandName(frame[1], families_) + ")";
    Line('>', text);
}

void TraceFile::SendFailed(int written) {
    Line('!', " " + std::to_string(written) + " of " + std::to_string(lastFrameLength_) +
                  " bytes written");
}

void TraceFile::Received(std::span<const uint8_t> bytes) {
    Line('<', Hex(bytes));
}

void TraceFile::Dropped(std::span<const uint8_t> bytes) {
    Line('<', Hex(bytes) + "  (left over, dropped)");
}

}  // namespace pellox
