// The simulated box: takes the bytes a host writes, cuts them into command frames and
// answers as the real box would. No I/O here; PtySimulator carries the bytes.
//
// Targets plug in through TargetModel: the box itself answers probe, capacity and
// supply, and hands every other frame to the target chosen by the connect frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pellox::sim {

class BoxStore;
class Replayer;
struct RecordedRun;
struct ReplayPace;
using Bytes = std::vector<uint8_t>;

// Command codes the box itself answers.
inline constexpr uint8_t kCodeProbe = 0x00;
inline constexpr uint8_t kCodeConnect = 0x01;
inline constexpr uint8_t kCodeCapacity = 0x1D;
inline constexpr uint8_t kCodePower = 0x30;

// A reply: 0x55, status, 16-bit little-endian count, data.
Bytes MakeReply(uint8_t status, const Bytes& data = {}, std::optional<uint16_t> count = {});
// The 6-byte acknowledgement 55 06 00 00 00 00.
Bytes Ack();

struct Frame {
    uint8_t code = 0;
    Bytes bytes;  // the whole frame as received, from 0xAA on
    uint16_t Count() const { return bytes.size() >= 4 ? bytes[2] | (bytes[3] << 8) : 0; }
    // Payload from byte 4.
    const uint8_t* Payload() const { return bytes.data() + 4; }
    std::size_t PayloadSize() const { return bytes.size() > 4 ? bytes.size() - 4 : 0; }
};

// Bytes [first, first + count) of a frame that carry a secret (the ID code).
struct Secret {
    std::size_t first = 0;
    std::size_t count = 0;
    bool Holds(std::size_t i) const { return i >= first && i < first + count; }
};

class TargetModel {
public:
    virtual ~TargetModel() = default;
    // Total length of a frame with this code and count field, or nullopt when the target
    // does not know the code. Most frames are 2 bytes or 4 + count.
    virtual std::optional<std::size_t> FrameLength(uint8_t code, uint16_t count) const = 0;
    // The reply to a frame, or nullopt to stay silent.
    virtual std::optional<Bytes> Handle(const Frame& frame) = 0;
    // Called on the connect frame (0x01) with its group and interface mode; a target that
    // does not serve the group answers false and the box refuses.
    virtual bool Connect(uint8_t group, uint8_t interfaceMode) = 0;
    // How long the target works on a frame before its reply leaves (such as the time to
    // program a page), on top of any wire pacing.
    virtual int ReplyDelayMs(const Frame&) const { return 0; }
    // The bytes of a frame that carry the ID code, which no log may show.
    virtual Secret SecretOf(const Frame&) const { return {}; }
};

// How one reply misbehaves. A fault applies to replies to `code` (any code when unset)
// and is used `times` times (always when negative). Every fault counts the replies it
// matches from the moment it is added, so `after` is a position among them: faults added
// together on one code fire each at its own position, whatever their order.
struct Fault {
    // Unplug: instead of answering, the device goes away (the terminal hangs up), as when
    // the box is pulled out or resets in the middle of an operation.
    // Pieces: the reply in pieces of `splitAt` bytes, `pauseMs` apart, as a USB device
    // hands on a long reply packet by packet.
    enum class Kind { NoAnswer, WrongStatus, WrongMark, Split, Pieces, StrayBefore, Delay, Unplug };
    Kind kind = Kind::NoAnswer;
    std::optional<uint8_t> code;
    int times = -1;
    int after = 0;            // the first `after` replies it matches go out untouched
    uint8_t status = 0x15;    // WrongStatus: the status byte sent instead
    uint8_t mark = 0x00;      // WrongMark: the first byte sent instead of 0x55
    int pauseMs = 20;         // Split, Pieces: pause between pieces; Delay: before answering
    std::size_t splitAt = 3;  // Split: length of the first piece; Pieces: of each piece
    std::optional<std::size_t> cutAfter;  // Split, Pieces: bytes sent in all (the rest never)
    Bytes stray = {0x00};                 // StrayBefore: bytes sent in front of the reply
};

struct BoxSettings {
    uint8_t firmwareReady = 1;
    uint16_t capacityKb = 2048;
    bool wrongSignature = false;  // the probe answers 55 15 instead of 55 06
    // 0: answer at once. Otherwise replies leave no sooner than the wire at this rate
    // (11 bits a byte: start, 8 data, 2 stop) would carry the frame and its reply.
    int pacedBitRate = 0;
    // The pseudo-terminal's own line settings. false (the default) leaves the system's
    // defaults (canonical mode, echo, XON/XOFF, CR/LF translation) for the host to change,
    // as a freshly plugged USB serial device has them; true makes the line raw first.
    bool rawLine = false;
};

// One piece of bytes that leaves the box, with the pause to keep before it.
struct Output {
    int64_t pauseBeforeUs = 0;  // microseconds: the wire time of a frame is not whole ms
    Bytes bytes;
    bool hangUp = false;  // the device goes away here; nothing after it is sent
};

struct LogEntry {
    bool fromHost = true;  // true: a frame received; false: bytes sent
    Bytes bytes;
    // A reply that a fault changed (its first piece), or withheld: then `bytes` is empty
    // (no answer, or the box gone instead of answering).
    std::optional<Fault::Kind> fault;
    // The bytes of a received frame that carry the ID code.
    Secret secret;
    // What the box has to say beyond bytes (a replay that ends); `bytes` is then empty.
    std::string note;
};

// A fault's name as the options give it: "silent", "status", "mark", "split", "pieces",
// "stray", "delay", "gone".
const char* FaultName(Fault::Kind kind);
// A log entry as text, "<- AA 0E 12 00 00 00 ** ** ..." or "-> 55 15 00 00 00 00  (fault
// status)": the ID code shown as **.
std::string LogLine(const LogEntry& entry);

class Box {
public:
    explicit Box(BoxSettings settings = {});
    ~Box();

    BoxSettings& Settings() { return settings_; }
    // Adds a target model for the groups it serves; the connect frame picks the first
    // model that accepts the group.
    void AddTarget(std::shared_ptr<TargetModel> target);
    void AddFault(Fault fault);
    void ClearFaults();
    // From now on the box answers as the box of a trace did (sim/replay.h), and its targets,
    // settings and faults answer nothing.
    void Replay(std::shared_ptr<const RecordedRun> run, const ReplayPace& pace);
    // The replay, while the box plays one; null otherwise.
    const Replayer* Replaying() const { return replay_.get(); }
    // True once a replay has come to where the user stopped the recorded run: the host is
    // to stop as that user did.
    bool ReplayAsksStop() const;

    // Takes bytes from the host; returns what to send back, in order.
    std::vector<Output> Receive(const uint8_t* data, std::size_t size);

    std::vector<LogEntry> Log() const;
    std::size_t LogSize() const;
    std::vector<LogEntry> LogSince(std::size_t first) const;
    std::vector<Frame> FramesReceived() const;
    void ClearLog();
    // The faults applied to replies since the box was made (each reply a fault changed or
    // withheld counts once).
    std::size_t FaultsApplied() const;
    uint8_t PowerOutput() const { return power_; }
    std::shared_ptr<TargetModel> ConnectedTarget() const { return connected_; }
    // The box's own store: what Load and the firmware update sent (sim/box_store.h).
    const BoxStore& Store() const { return *store_; }

private:
    std::optional<std::size_t> FrameLength(uint8_t code, uint16_t count) const;
    std::optional<Bytes> Answer(const Frame& frame);
    Secret SecretOf(const Frame& frame) const;
    void Emit(uint8_t code, Bytes reply, std::vector<Output>& out);

    BoxSettings settings_;
    std::vector<std::shared_ptr<TargetModel>> targets_;
    std::shared_ptr<TargetModel> connected_;
    std::vector<Fault> faults_;
    Bytes pending_;
    uint8_t power_ = 0;
    std::unique_ptr<BoxStore> store_;
    std::unique_ptr<Replayer> replay_;
    mutable std::mutex logMutex_;
    std::vector<LogEntry> log_;
    std::size_t faultsApplied_ = 0;
};

}  // namespace pellox::sim
