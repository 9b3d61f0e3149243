#include "sim/replay.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace pellox::sim {

namespace {

// No host waits longer than this for an answer (the longest wait of the programs, for a box
// that restarts, is 15 s): a longer delay of a trace is kept as this long, so that a trace
// cannot hold the box up for ever.
constexpr int64_t kLongestDelayUs = int64_t{60} * 1000000;
// Seconds of a line's time: more digits than a run can last are no time.
constexpr std::size_t kLongestSecondsDigits = 9;
constexpr std::size_t kMicrosecondDigits = 6;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string HexByte(int value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (value == kMaskedByte) return "**";
    return {kDigits[(value >> 4) & 0x0F], kDigits[value & 0x0F]};
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// One timed line: "     0.512034 [Connect step 3] > AA 60  (RL78 signature)".
struct TimedLine {
    int64_t atUs = 0;
    std::string step;
    char direction = 0;
    std::string_view rest;  // after the direction and its blank
};

// False when the line is not of that form (or, cut short, has not got that far).
bool ReadTimedLine(std::string_view line, TimedLine& timed) {
    std::size_t at = line.find_first_not_of(' ');
    if (at == std::string_view::npos) return false;
    int64_t seconds = 0;
    std::size_t digits = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, ++digits) {
        if (digits == kLongestSecondsDigits) return false;
        seconds = seconds * 10 + (line[at] - '0');
    }
    if (digits == 0 || at >= line.size() || line[at] != '.') return false;
    ++at;
    int64_t micro = 0;
    for (std::size_t k = 0; k < kMicrosecondDigits; ++k, ++at) {
        if (at >= line.size() || line[at] < '0' || line[at] > '9') return false;
        micro = micro * 10 + (line[at] - '0');
    }
    if (line.substr(at, 2) != " [") return false;
    at += 2;
    // The step ends at the "] " before the direction; a step's name holds no such pair.
    std::size_t close = at;
    for (;;) {
        close = line.find("] ", close);
        if (close == std::string_view::npos || close + 3 > line.size()) return false;
        const char d = line[close + 2];
        if ((d == '>' || d == '<' || d == '!') &&
            (close + 3 == line.size() || line[close + 3] == ' ')) {
            break;
        }
        ++close;
    }
    timed.atUs = seconds * 1000000 + micro;
    timed.step = std::string(line.substr(at, close - at));
    timed.direction = line[close + 2];
    timed.rest = close + 4 <= line.size() ? line.substr(close + 4) : std::string_view();
    return true;
}

// The bytes of a frame or read line, up to the note in parentheses. `masked` admits "**".
// A line cut short (`whole` false) counts as far as its whole bytes go. False with `why` set.
bool ReadBytes(std::string_view text, bool masked, bool whole, std::vector<int>& bytes,
               std::string_view& note, std::string& why) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        if (text[at] == '(') {
            note = text.substr(at);
            return true;
        }
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view token = text.substr(at, end - at);
        if (!whole && end == text.size() && token.size() < 2) return true;  // cut in a byte
        if (token.size() != 2) {
            why = "'" + std::string(token.substr(0, 8)) + "' is no byte";
            return false;
        }
        if (token == "**" && masked) {
            bytes.push_back(kMaskedByte);
        } else {
            const int high = HexDigit(token[0]), low = HexDigit(token[1]);
            if (high < 0 || low < 0) {
                why = "'" + std::string(token) + "' is no byte";
                return false;
            }
            bytes.push_back(high * 16 + low);
        }
        if (bytes.size() > kLongestTraceLineBytes) {
            why = "more bytes than a frame or a read can hold";
            return false;
        }
        at = end;
    }
    return true;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A probe that nothing answered went to a port without the box (or to a box not yet back
// from its restart): the host tried the next port, or again later.
bool UnansweredProbe(const TraceFrame& frame) {
    return StartsWith(frame.step, "probe ") && frame.replies.empty();
}

}  // namespace

std::string EndingText(const TraceEnding& ending) {
    return "exit status " + std::to_string(ending.exitStatus) + ", " + ending.outcome + ": " +
           Escaped(ending.message);
}

std::optional<TraceEnding> EndingOfText(std::string_view text) {
    constexpr std::string_view kHead = "exit status ";
    if (!StartsWith(text, kHead)) return std::nullopt;
    text.remove_prefix(kHead.size());
    TraceEnding ending;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::size_t digits = 0;
    int status = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        if (digits == 6) return std::nullopt;
        status = status * 10 + (text[digits++] - '0');
    }
    if (digits == 0 || text.substr(digits, 2) != ", ") return std::nullopt;
    ending.exitStatus = negative ? -status : status;
    text.remove_prefix(digits + 2);
    const std::size_t colon = text.find(": ");
    const std::size_t bare = text.size() && text.back() == ':' ? text.size() - 1 : text.npos;
    if (colon == std::string_view::npos && bare == std::string_view::npos) return std::nullopt;
    const std::size_t nameEnd = colon != std::string_view::npos ? colon : bare;
    ending.outcome = std::string(text.substr(0, nameEnd));
    if (ending.outcome.empty() || ending.outcome.find(' ') != std::string::npos)
        return std::nullopt;
    if (colon != std::string_view::npos) ending.message = Unescaped(text.substr(colon + 2));
    return ending;
}

bool ReadRecordedRun(std::string_view text, RecordedRun& run, std::string& error) {
    run = RecordedRun{};
    // The last frame is settled once the next line that is not its read comes: a probe
    // that nothing answered is dropped.
    auto settle = [&run] {
        if (!run.frames.empty() && UnansweredProbe(run.frames.back())) run.frames.pop_back();
    };
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t newline = text.find('\n');
        const bool whole = newline != std::string_view::npos;
        std::string_view line = text.substr(0, whole ? newline : text.size());
        text.remove_prefix(whole ? newline + 1 : text.size());
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(' ') == std::string_view::npos) continue;
        auto fail = [&](const std::string& why) {
            // A last line cut off in the middle is no fault of the trace's form.
            if (!whole) return true;
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (line.front() == '#') {
            std::string_view remark = line.substr(1);
            if (!remark.empty() && remark.front() == ' ') remark.remove_prefix(1);
            if (StartsWith(remark, "end: ")) {
                std::optional<TraceEnding> ending = EndingOfText(remark.substr(5));
                if (!ending) {
                    if (!fail("a closing line of no form a trace has")) return false;
                    continue;
                }
                settle();
                run.ending = std::move(ending);
            } else if (StartsWith(remark, "stop")) {
                settle();
                if (!run.framesBeforeStop) run.framesBeforeStop = run.frames.size();
            } else {
                if (StartsWith(remark, "command: ") && run.command.empty())
                    run.command = Unescaped(remark.substr(9));
                if (run.frames.empty()) run.heading.emplace_back(remark);
            }
            continue;
        }
        TimedLine timed;
        if (!ReadTimedLine(line, timed)) {
            if (!fail("neither a remark (#) nor a timed line of a frame or a read")) return false;
            continue;
        }
        if (timed.direction == '!') continue;  // the frame before did not go out in full
        std::vector<int> bytes;
        std::string_view note;
        std::string why;
        if (!ReadBytes(timed.rest, timed.direction == '>', whole, bytes, note, why)) {
            if (!fail(why)) return false;
            continue;
        }
        if (bytes.empty()) {
            if (!fail("a line without bytes")) return false;
            continue;
        }
        if (timed.direction == '>') {
            settle();
            run.frames.push_back({number, std::move(timed.step), timed.atUs, std::move(bytes), {}});
            continue;
        }
        // Bytes read before the first frame were dropped before it: the host never took them
        // for an answer, and a box that sends them later changes nothing.
        if (run.frames.empty()) continue;
        TraceFrame& frame = run.frames.back();
        TracePiece piece{number, std::max<int64_t>(timed.atUs - frame.atUs, 0), {}, false};
        piece.bytes.assign(bytes.begin(), bytes.end());
        piece.leftOver = note.find("left over") != std::string_view::npos;
        frame.replies.push_back(std::move(piece));
    }
    settle();
    return true;
}

bool ReadRecordedRunFile(const std::string& path, RecordedRun& run, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the trace '" + path + "'";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kLongestTraceBytes) {
        error = "the trace '" + path + "' is larger than a trace can be";
        return false;
    }
    in.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), size)) {
        error = "cannot read the trace '" + path + "'";
        return false;
    }
    if (!ReadRecordedRun(text, run, error)) {
        error = path + ", " + error;
        return false;
    }
    return true;
}

Replayer::Replayer(std::shared_ptr<const RecordedRun> run, ReplayPace pace)
    : run_(std::move(run)), pace_(pace) {
    if (!run_) run_ = std::make_shared<const RecordedRun>();
}

bool Replayer::StopDue() const {
    return run_->framesBeforeStop && next_ >= *run_->framesBeforeStop;
}

std::vector<Output> Replayer::Receive(const uint8_t* data, std::size_t size,
                                      std::vector<LogEntry>& log) {
    std::vector<Output> out;
    Bytes unanswered;  // bytes taken after the replay ended
    for (std::size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (diverged_) {
            unanswered.push_back(b);
            continue;
        }
        if (next_ >= run_->frames.size()) {
            if (!toldEnd_) {
                toldEnd_ = true;
                const std::size_t last = run_->frames.empty() ? 0 : run_->frames.back().line;
                LogEntry note;
                note.note = "the trace has no more frames (its last is line " +
                            std::to_string(last) + "): nothing more is answered";
                log.push_back(std::move(note));
            }
            unanswered.push_back(b);
            continue;
        }
        const TraceFrame& frame = run_->frames[next_];
        const int want = frame.bytes[receiving_.size()];
        receiving_.push_back(b);
        if (want != kMaskedByte && want != b) {
            diverged_ = true;
            log.push_back({true, receiving_, std::nullopt, {}, {}});
            LogEntry note;
            note.note = "trace line " + std::to_string(frame.line) + " [" + frame.step +
                        "]: the frame differs at byte " + std::to_string(receiving_.size() - 1) +
                        ": " + HexByte(b) + " sent, " + HexByte(want) +
                        " in the trace; nothing more is answered";
            log.push_back(std::move(note));
            receiving_.clear();
            continue;
        }
        if (receiving_.size() < frame.bytes.size()) continue;
        Secret secret;
        const auto first = std::find(frame.bytes.begin(), frame.bytes.end(), kMaskedByte);
        if (first != frame.bytes.end()) {
            const auto last = std::find(frame.bytes.rbegin(), frame.bytes.rend(), kMaskedByte);
            secret.first = static_cast<std::size_t>(first - frame.bytes.begin());
            secret.count = frame.bytes.size() -
                           static_cast<std::size_t>(last - frame.bytes.rbegin()) - secret.first;
        }
        log.push_back({true, receiving_, std::nullopt, secret, {}});
        receiving_.clear();
        ++next_;
        Answer(frame, out, log);
    }
    if (!unanswered.empty()) log.push_back({true, std::move(unanswered), std::nullopt, {}, {}});
    return out;
}

void Replayer::Answer(const TraceFrame& frame, std::vector<Output>& out,
                      std::vector<LogEntry>& log) {
    int64_t sentAtUs = 0;  // after the frame, the moment of the piece sent last
    // With firstPieceAtOnce, how much sooner than recorded the pieces read in time go out.
    std::optional<int64_t> soonerUs;
    for (const TracePiece& piece : frame.replies) {
        int64_t dueUs = 0;
        if (pace_.speed > 0) {
            const double scaled = static_cast<double>(piece.afterUs) / pace_.speed;
            dueUs = static_cast<int64_t>(std::min(scaled, static_cast<double>(kLongestDelayUs)));
            if (pace_.firstPieceAtOnce && !piece.leftOver) {
                if (!soonerUs) soonerUs = dueUs;
                dueUs -= *soonerUs;
            }
        }
        dueUs = std::max(dueUs, sentAtUs);
        out.push_back({dueUs - sentAtUs, piece.bytes, false});
        log.push_back({false, piece.bytes, std::nullopt, {}, {}});
        sentAtUs = dueUs;
    }
}

}  // namespace pellox::sim
