/*
 * Turns the byte stream a host writes into command frames and builds the timed pieces of output to
 * send back. Receive buffers the bytes, FrameLength tells where a frame ends, Answer acts on the
 * whole frame and Emit passes the reply on, changed by at most one fault. Codes the box does not
 * answer itself go to its store or to the target picked by the last connect frame, so target
 * commands stay unanswered until a connect succeeds. Once a replay is set, it takes over from this
 * whole path. The log, the count of applied faults and the replay's progress are accessed under
 * logMutex_.
 */
#include "sim/box.h"

#include <algorithm>

#include "sim/box_store.h"
#include "sim/replay.h"

namespace pellox::sim {

// `count` replaces the size of `data` in the header only, so a reply can announce a length that
// differs from what it carries. MakeReply(0x15, {0, 0}) gives 55 15 02 00 00 00.
Bytes MakeReply(uint8_t status, const Bytes& data, std::optional<uint16_t> count) {
    Bytes reply{0x55, status, 0, 0};
    uint16_t n = count ? *count : static_cast<uint16_t>(data.size());
    reply[2] = static_cast<uint8_t>(n);
    reply[3] = static_cast<uint8_t>(n >> 8);
    reply.insert(reply.end(), data.begin(), data.end());
    return reply;
}

Bytes Ack() {
    return Bytes{0x55, 0x06, 0x00, 0x00, 0x00, 0x00};
}

// The store exists from construction on, so Store() and Answer can dereference it without a null
// check.
Box::Box(BoxSettings settings) : settings_(settings), store_(std::make_unique<BoxStore>()) {}
// Defined here because the header only forward-declares BoxStore and Replayer, and unique_ptr
// needs the complete types to delete them.
Box::~Box() = default;

void Box::AddTarget(std::shared_ptr<TargetModel> target) {
    targets_.push_back(std::move(target));
}
void Box::AddFault(Fault fault) {
    faults_.push_back(std::move(fault));
}
void Box::ClearFaults() {
    faults_.clear();
}

// Nothing sets replay_ back to null, so the box stays in replay for the rest of its life; another
// call starts over with the new run.
void Box::Replay(std::shared_ptr<const RecordedRun> run, const ReplayPace& pace) {
    replay_ = std::make_unique<Replayer>(std::move(run), pace);
}

// Takes the lock because Receive advances the replay under the same mutex.
bool Box::ReplayAsksStop() const {
    std::lock_guard lock(logMutex_);
    return replay_ && replay_->StopDue();
}

std::optional<std::size_t> Box::FrameLength(uint8_t code, uint16_t count) const {
    switch (code) {
        case kCodeProbe:
        case kCodeCapacity:
            return 2;
        case kCodePower:
        case kCodeConnect:
            return 4 + static_cast<std::size_t>(count);
        default:
            break;
    }
    // The store is asked before any target, so a target cannot redefine the length of a code the
    // store handles.
    if (BoxStore::Handles(code)) return BoxStore::FrameLength(code, count);
    // A connected target alone decides which codes are known. Before a connect, the first target
    // in order of addition that knows the code gives the length, so its frames are still cut
    // correctly even though Answer then stays silent.
    if (connected_) return connected_->FrameLength(code, count);
    for (const auto& t : targets_) {
        if (auto n = t->FrameLength(code, count)) return n;
    }
    return std::nullopt;
}

std::vector<Output> Box::Receive(const uint8_t* data, std::size_t size) {
    if (replay_) {
        // The replayer collects its log entries separately; they are appended while the lock is
        // still held, so a reader never sees the replay advanced without its entries.
        std::vector<LogEntry> entries;
        std::lock_guard lock(logMutex_);
        std::vector<Output> out = replay_->Receive(data, size, entries);
        log_.insert(log_.end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
        return out;
    }
    std::vector<Output> out;
    // Input may end anywhere inside a frame. The incomplete rest stays in pending_ and is
    // completed by a later call, and one call may also yield several frames.
    pending_.insert(pending_.end(), data, data + size);
    for (;;) {
        // Resynchronise on the command mark: anything else in front of it is noise.
        auto mark = std::find(pending_.begin(), pending_.end(), uint8_t{0xAA});
        // Without any 0xAA, `mark` is the end and the whole buffer is logged and dropped. After
        // this step a non-empty buffer starts with 0xAA, which the indexing below relies on.
        if (mark != pending_.begin()) {
            std::lock_guard lock(logMutex_);
            log_.push_back({true, Bytes(pending_.begin(), mark), std::nullopt, {}, {}});
            pending_.erase(pending_.begin(), mark);
        }
        if (pending_.size() < 2) break;
        uint8_t code = pending_[1];
        uint16_t count = pending_.size() >= 4 ? pending_[2] | (pending_[3] << 8) : 0;
        auto length = FrameLength(code, count);
        // With fewer than 4 bytes, `count` was taken as 0 and the length is provisional. Two-byte
        // commands such as the probe have no count field and must not wait here, or they would
        // never be answered.
        if (length && *length > 2 && pending_.size() < 4) break;  // count not here yet
        if (!length) {
            // Unknown command: log the two bytes and drop them.
            std::lock_guard lock(logMutex_);
            log_.push_back(
                {true, Bytes(pending_.begin(), pending_.begin() + 2), std::nullopt, {}, {}});
            pending_.erase(pending_.begin(), pending_.begin() + 2);
            continue;
        }
        if (pending_.size() < *length) break;
        Frame frame{code, Bytes(pending_.begin(), pending_.begin() + *length)};
        pending_.erase(pending_.begin(), pending_.begin() + *length);
        {
            // The secret is determined before Answer runs, since a connect or restart frame
            // changes connected_ there. Logging first also puts the frame ahead of its replies in
            // the log.
            const Secret secret = SecretOf(frame);
            std::lock_guard lock(logMutex_);
            log_.push_back({true, frame.bytes, std::nullopt, secret, {}});
        }
        if (auto reply = Answer(frame)) {
            int64_t us = 0;
            if (settings_.pacedBitRate > 0) {
                // Wire time of the frame and of the reply at 11 bits a byte, to the
                // microsecond: a 264-byte page frame and its answer take 2.97 ms.
                const auto bits = static_cast<int64_t>(frame.bytes.size() + reply->size()) * 11;
                // Rounds up, so a reply never leaves earlier than the wire allows. A 2-byte probe
                // and its 6-byte answer are 88 bits; at 115200 bit/s that is 763.9, giving 764
                // microseconds.
                us = (bits * 1000000 + settings_.pacedBitRate - 1) / settings_.pacedBitRate;
            }
            bool boxCode = code == kCodeProbe || code == kCodeCapacity || code == kCodePower ||
                           code == kCodeConnect || BoxStore::Handles(code);
            // The target's working time counts only for frames the target itself answered.
            if (!boxCode && connected_) us += int64_t{connected_->ReplyDelayMs(frame)} * 1000;
            // The pause goes out as a piece without bytes, ahead of whatever Emit adds, so a
            // fault's own pauses come on top of it. It is kept even when a fault withholds the
            // reply.
            if (us > 0) out.push_back({us, {}});
            Emit(code, std::move(*reply), out);
        }
    }
    return out;
}

Secret Box::SecretOf(const Frame& frame) const {
    // The title record of a Load carries the ID code at its own place.
    if (frame.code == kCodeLoadRecord && frame.PayloadSize() >= 4 &&
        (frame.Payload()[0] | frame.Payload()[1] << 8 | frame.Payload()[2] << 16 |
         static_cast<uint32_t>(frame.Payload()[3]) << 24) == kStoreTitle) {
        // The position counts from the frame's 0xAA, as Secret::Holds expects, not from the
        // payload. This check comes before the target's, so the code is masked whether or not a
        // target is connected.
        return {kStoreTitleIdCodeAt, kIdCodeLength};
    }
    if (connected_) return connected_->SecretOf(frame);
    return {};
}

void Box::Emit(uint8_t code, Bytes reply, std::vector<Output>& out) {
    // Every fault that matches the reply counts it; the first one whose count has run out
    // applies. So each fault's `after` is its own position among the matching replies.
    Fault* fault = nullptr;
    // A fault with `after` 2 goes 2, 1, 0 over two matching replies and can apply to the third.
    // When several are due at once, the one added first wins and the others keep their `times`.
    // The loop must not stop at the winner, because later faults still have to count this reply.
    for (Fault& f : faults_) {
        if (f.times == 0 || (f.code && *f.code != code)) continue;
        if (f.after > 0) {
            --f.after;
        } else if (!fault) {
            fault = &f;
        }
    }
    // The first piece of a reply that a fault changed carries the fault in the log.
    std::optional<Fault::Kind> mark;
    auto send = [this, &out, &mark](int pauseMs, Bytes bytes) {
        {
            std::lock_guard lock(logMutex_);
            log_.push_back({false, bytes, mark, {}, {}});
        }
        mark.reset();
        out.push_back({int64_t{pauseMs} * 1000, std::move(bytes)});
    };
    if (!fault) {
        send(0, std::move(reply));
        return;
    }
    // A negative `times` is left alone and so never runs out; at 0 the fault stays in the list but
    // is skipped.
    if (fault->times > 0) --fault->times;
    mark = fault->kind;
    {
        std::lock_guard lock(logMutex_);
        ++faultsApplied_;
        // A reply withheld leaves nothing to mark: the log says so with an empty entry.
        if (fault->kind == Fault::Kind::NoAnswer || fault->kind == Fault::Kind::Unplug)
            log_.push_back({false, {}, fault->kind, {}, {}});
    }
    switch (fault->kind) {
        case Fault::Kind::NoAnswer:
            return;
        case Fault::Kind::WrongStatus:
            if (reply.size() >= 2) reply[1] = fault->status;
            send(0, std::move(reply));
            return;
        case Fault::Kind::WrongMark:
            if (!reply.empty()) reply[0] = fault->mark;
            send(0, std::move(reply));
            return;
        case Fault::Kind::Split:
        case Fault::Kind::Pieces: {
            // A limit at or above the reply's size leaves the reply whole.
            if (fault->cutAfter && *fault->cutAfter < reply.size()) reply.resize(*fault->cutAfter);
            // At least one byte a piece, otherwise the loop below would not advance.
            const std::size_t piece = std::max<std::size_t>(fault->splitAt, 1);
            std::size_t at = 0;
            while (at < reply.size()) {
                // For a 6-byte reply and `splitAt` 2, Split sends 2 and then 4 bytes, Pieces sends
                // 2, 2 and 2.
                std::size_t n = fault->kind == Fault::Kind::Split && at > 0
                                    ? reply.size() - at
                                    : std::min(piece, reply.size() - at);
                auto first = reply.begin() + static_cast<std::ptrdiff_t>(at);
                send(at == 0 ? 0 : fault->pauseMs,
                     Bytes(first, first + static_cast<std::ptrdiff_t>(n)));
                at += n;
            }
            return;
        }
        case Fault::Kind::StrayBefore: {
            Bytes bytes = fault->stray;
            bytes.insert(bytes.end(), reply.begin(), reply.end());
            send(0, std::move(bytes));
            return;
        }
        case Fault::Kind::Delay:
            send(fault->pauseMs, std::move(reply));
            return;
        case Fault::Kind::Unplug:
            out.push_back({0, {}, true});
            return;
    }
}

std::optional<Bytes> Box::Answer(const Frame& frame) {
    switch (frame.code) {
        case kCodeProbe: {
            Bytes reply = Ack();
            if (settings_.wrongSignature) reply[1] = 0x15;
            reply[4] = settings_.firmwareReady;
            return reply;
        }
        case kCodeCapacity:
            // The capacity travels low byte first: 2048 is 0x0800 and goes out as 00 08.
            return Bytes{0x55,
                         0x1D,
                         0x02,
                         0x00,
                         static_cast<uint8_t>(settings_.capacityKb),
                         static_cast<uint8_t>(settings_.capacityKb >> 8),
                         0x00};
        case kCodePower:
            // A supply frame without payload sets the output to 0.
            power_ = frame.PayloadSize() >= 1 ? frame.Payload()[0] : 0;
            return Ack();
        case kCodeConnect: {
            // The old target is dropped before the search, so a refused or too short connect frame
            // leaves none connected. Targets are asked in the order they were added, and the first
            // to accept ends the search.
            connected_.reset();
            if (frame.PayloadSize() >= 2) {
                for (const auto& t : targets_) {
                    if (t->Connect(frame.Payload()[0], frame.Payload()[1])) {
                        connected_ = t;
                        break;
                    }
                }
            }
            if (!connected_) return MakeReply(0x15, {0, 0});  // no such target: refused
            return Ack();
        }
        default:
            break;
    }
    if (frame.code == kCodeRestart) {
        // The box restarts: into the firmware it took whole, which makes it ready; no target
        // stays connected and the supply is off.
        const StoreTransfer& update = store_->Firmware();
        // The update's state is read before the store handles this frame. An unfinished or refused
        // update leaves firmwareReady as it was.
        if (update.closed && !update.refused) settings_.firmwareReady = 1;
        connected_.reset();
        power_ = 0;
    }
    if (BoxStore::Handles(frame.code)) return store_->Handle(frame);
    if (connected_) return connected_->Handle(frame);
    return std::nullopt;
}

std::vector<LogEntry> Box::Log() const {
    std::lock_guard lock(logMutex_);
    return log_;
}

std::size_t Box::LogSize() const {
    std::lock_guard lock(logMutex_);
    return log_.size();
}

// Suits polling: pass the LogSize() of the last look to get only what came since. An index at or
// past the end, for instance one kept across ClearLog, gives an empty list.
std::vector<LogEntry> Box::LogSince(std::size_t first) const {
    std::lock_guard lock(logMutex_);
    if (first >= log_.size()) return {};
    return std::vector<LogEntry>(log_.begin() + static_cast<std::ptrdiff_t>(first), log_.end());
}

std::vector<Frame> Box::FramesReceived() const {
    std::lock_guard lock(logMutex_);
    std::vector<Frame> frames;
    for (const auto& e : log_) {
        // Noise is logged without any 0xAA in it, so it is left out here. An unknown command was
        // logged as its two bytes and does appear, as a 2-byte frame.
        if (e.fromHost && e.bytes.size() >= 2 && e.bytes[0] == 0xAA)
            frames.push_back({e.bytes[1], e.bytes});
    }
    return frames;
}

// faultsApplied_ is not reset with the log.
void Box::ClearLog() {
    std::lock_guard lock(logMutex_);
    log_.clear();
}

std::size_t Box::FaultsApplied() const {
    std::lock_guard lock(logMutex_);
    return faultsApplied_;
}

const char* FaultName(Fault::Kind kind) {
    switch (kind) {
        case Fault::Kind::NoAnswer:
            return "silent";
        case Fault::Kind::WrongStatus:
            return "status";
        case Fault::Kind::WrongMark:
            return "mark";
        case Fault::Kind::Split:
            return "split";
        case Fault::Kind::Pieces:
            return "pieces";
        case Fault::Kind::StrayBefore:
            return "stray";
        case Fault::Kind::Delay:
            return "delay";
        case Fault::Kind::Unplug:
            return "gone";
    }
    // Reached only for a value outside the enumerators.
    return "fault";
}

std::string LogLine(const LogEntry& entry) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // A note is printed only for an entry without bytes; otherwise the bytes are shown and the
    // note is not.
    if (!entry.note.empty() && entry.bytes.empty()) return "-- " + entry.note;
    std::string line = entry.fromHost ? "<-" : "->";
    for (std::size_t i = 0; i < entry.bytes.size(); ++i) {
        line += ' ';
        if (entry.secret.Holds(i)) {
            line += "**";
        } else {
            line += kDigits[entry.bytes[i] >> 4];
            line += kDigits[entry.bytes[i] & 0x0F];
        }
    }
    if (entry.fault) {
        // A withheld reply has no bytes and reads "-> (fault silent)"; after bytes, two spaces set
        // the fault apart.
        line += entry.bytes.empty() ? " (" : "  (";
        line += "fault ";
        line += FaultName(*entry.fault);
        line += ")";
    }
    return line;
}

}  // namespace pellox::sim
