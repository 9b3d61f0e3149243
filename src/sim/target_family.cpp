/*
 * Admits a frame to a target family and carries out the flash, bit rate, ID code and area work the
 * families share. A frame is served only after Connect has accepted the group: Handle takes the
 * lock, checks the frame's length, then passes it to the family's Serve, which calls the protected
 * helpers here. Those helpers change flash and state without locking, because the mutex is not
 * recursive and Handle already holds it. A helper that turns a frame down returns Refuse, so the
 * refusal is both answered and counted.
 */
#include "sim/target_family.h"

#include <algorithm>

#include "sim/target_options.h"

namespace pellox::sim {

namespace {

// Areas larger than this get no flash memory (a test that describes a huge area only wants
// the host to refuse it).
constexpr uint64_t kMaxSimRegionBytes = 64ull << 20;
// An ID code frame: the forget flag (2 bytes), then the 16 bytes of the code.
constexpr uint16_t kIdCodeCount = 18;
// Four bytes of head and two of forget flag come first, so the code fills bytes 6 to 21 of a
// 22-byte frame.
constexpr std::size_t kIdCodeAt = 6;
constexpr std::size_t kIdCodeLength = 16;
constexpr uint16_t kBitRateCount = 2;
constexpr uint16_t kAreaIndexCount = 2;

}  // namespace

std::optional<std::size_t> LengthByRules(std::span<const FrameRule> rules, uint8_t code,
                                         uint16_t count) {
    // Widened before adding, so the largest 16-bit count, 65535, gives 65539 instead of wrapping.
    const std::size_t counted = 4 + static_cast<std::size_t>(count);
    for (const FrameRule& rule : rules) {
        if (rule.code != code) continue;
        switch (rule.form) {
            case FrameForm::Short:
                return 2;
            case FrameForm::Counted:
                return counted;
            case FrameForm::CountedPlusOne:
                return counted + 1;
        }
    }
    return std::nullopt;
}

uint32_t LE24(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
}
uint32_t LE32(const uint8_t* p) {
    return LE24(p) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t BE32(const uint8_t* p) {
    // The top byte is cast before its shift, since as a promoted int a value of 0x80 or more would
    // reach the sign bit.
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
void PutBE(Bytes& out, uint32_t v) {
    for (int i = 24; i >= 0; i -= 8) out.push_back(static_cast<uint8_t>(v >> i));
}

bool IsTargetBitRate(uint32_t rate, bool megabit) {
    return rate == 115200 || rate == 250000 || rate == 500000 || (megabit && rate == 1000000);
}

std::optional<std::size_t> TargetFamily::FrameLength(uint8_t code, uint16_t count) const {
    // Takes no lock, which is what lets Handle call it while holding the mutex.
    if (count > kMaxFrameCount) return std::nullopt;
    return Length(code, count);
}

std::optional<Bytes> TargetFamily::Handle(const Frame& frame) {
    std::lock_guard lock(mutex_);
    auto length = FrameLength(frame.code, frame.Count());
    // The box cuts frames by FrameLength; anything else did not come from it.
    if (!length || frame.bytes.size() != *length || frame.bytes.size() < 2) return Refuse();
    if (!state_.connected) return Refuse();
    return Serve(frame);
}

bool TargetFamily::Connect(uint8_t group, uint8_t interfaceMode) {
    std::lock_guard lock(mutex_);
    // A rejected connect clears only the connected flag; the other state stays readable until the
    // next accepted one.
    if (group != GroupOf(config_.kind) || interfaceMode > 1) {
        state_.connected = false;
        return false;
    }
    // Starts a new session. The counters (blocks erased, pages written, refusals) and the flash
    // contents are not reset, so they run on across reconnects.
    state_.connected = true;
    state_.interfaceMode = interfaceMode;
    state_.bitRate = 0;
    state_.programState = config_.programStateAtConnect;
    state_.selectedDevice = -1;
    state_.rxBitRate = 0;
    state_.idCodeOffered = false;
    state_.eraseMode = false;
    state_.writeMode = false;
    state_.idCodeAccepted = false;
    return true;
}

int TargetFamily::ReplyDelayMs(const Frame& frame) const {
    if (config_.pageProgramMs <= 0) return 0;
    return ProgramsPage(frame) ? config_.pageProgramMs : 0;
}

std::optional<Bytes> TargetFamily::ReadFlash(uint32_t address, std::size_t length) const {
    std::lock_guard lock(mutex_);
    return flash_.Read(address, length);
}

Bytes TargetFamily::FlashContents() const {
    std::lock_guard lock(mutex_);
    // Sorting pointers spares moving the regions' bytes; they stay valid because the lock is held
    // until the copy is done.
    std::vector<const FlashMemory::Region*> regions;
    for (const FlashMemory::Region& region : flash_.Regions()) regions.push_back(&region);
    std::sort(regions.begin(), regions.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    Bytes contents;
    for (const FlashMemory::Region* region : regions)
        contents.insert(contents.end(), region->bytes.begin(), region->bytes.end());
    return contents;
}

bool TargetFamily::Preload(uint32_t address, const Bytes& bytes) {
    std::lock_guard lock(mutex_);
    // An empty input has to stop here: size() - 1 below would wrap around.
    if (bytes.empty() || !flash_.Contains(address, bytes.size())) return false;
    // Erased first, so that the stored bytes are exactly the given ones.
    flash_.Erase(address, static_cast<uint32_t>(address + (bytes.size() - 1)));
    return flash_.Program(address, bytes.data(), bytes.size());
}

TargetState TargetFamily::GetState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void TargetFamily::AddAreaFlash() {
    for (const SimArea& a : config_.areas) {
        // The end is inclusive, so an area of exactly 64 MB has a difference of 0x3FFFFFF and
        // still gets memory. A skipped area stays in the config and is still reported by
        // AreaReply.
        if (a.end >= a.start && static_cast<uint64_t>(a.end) - a.start < kMaxSimRegionBytes)
            flash_.AddRegion(a.start, a.end);
    }
}

void TargetFamily::SetBlocks(std::vector<SimBlock> derived) {
    blocks_ = config_.blocks.empty() ? std::move(derived) : config_.blocks;
}

Bytes TargetFamily::Refuse() {
    ++state_.refused;
    return MakeReply(kStatusRefused, {0, 0});
}

Bytes TargetFamily::EraseBlock(uint32_t start, uint32_t end) {
    if (!flash_.Erase(start, end)) return Refuse();
    ++state_.blocksErased;
    return Ack();
}

Bytes TargetFamily::EraseByNumber(uint32_t number) {
    if (number >= blocks_.size()) return Refuse();
    return EraseBlock(blocks_[number].start, blocks_[number].end);
}

Bytes TargetFamily::EraseByAddress(uint32_t address) {
    // Only a block's first address names it; an address inside a block is refused.
    auto it = std::find_if(blocks_.begin(), blocks_.end(),
                           [address](const SimBlock& b) { return b.start == address; });
    if (it == blocks_.end()) return Refuse();
    return EraseBlock(it->start, it->end);
}

Bytes TargetFamily::EraseRange(uint32_t first, uint32_t last) {
    // Both ends must match one table entry, so a range spanning two neighbouring blocks is
    // refused.
    auto it = std::find(blocks_.begin(), blocks_.end(), SimBlock{first, last});
    if (it == blocks_.end()) return Refuse();
    return EraseBlock(first, last);
}

Bytes TargetFamily::ProgramBytes(uint32_t address, const uint8_t* data, std::size_t length) {
    if (length == 0 || length > kPageSize || !flash_.Program(address, data, length))
        return Refuse();
    ++state_.pagesWritten;
    return Ack();
}

Bytes TargetFamily::ProgramAddressed(const Frame& frame) {
    const uint16_t count = frame.Count();
    // Keeps count - 4u from wrapping to a huge length. A count of exactly 4 leaves no data, which
    // ProgramBytes refuses; 260 leaves a full page of 256.
    if (count < 4) return Refuse();
    return ProgramBytes(BE32(&frame.bytes[4]), frame.bytes.data() + 8, count - 4u);
}

Bytes TargetFamily::TakeBitRate(const Frame& frame) {
    const Bytes& f = frame.bytes;
    if (frame.Count() != kBitRateCount) return Refuse();
    // Bytes 04 80 give 1152, hence 115200 bit/s.
    const uint32_t rate = ((f[4] << 8) | f[5]) * 100u;
    if (!IsTargetBitRate(rate, true)) return Refuse();
    state_.bitRate = rate;
    return Ack();
}

Secret TargetFamily::SecretOf(const Frame& frame) const {
    const std::optional<uint8_t> code = IdCodeFrameCode();
    if (!code || frame.code != *code) return {};
    return {kIdCodeAt, kIdCodeLength};
}

bool TargetFamily::CarriesIdCode(const Frame& frame, const std::array<uint8_t, 16>& code) {
    // The count is compared first, so the 16 bytes read from byte 6 are known to lie inside the
    // frame.
    return frame.Count() == kIdCodeCount &&
           std::equal(code.begin(), code.end(), frame.bytes.begin() + kIdCodeAt);
}

Bytes TargetFamily::TakeIdCode(const Frame& frame) {
    // Wrong codes count as well, and one arriving after an accepted code does not withdraw the
    // acceptance.
    ++state_.idCodeFrames;
    if (!CarriesIdCode(frame, config_.idCode)) return Refuse();
    state_.idCodeAccepted = true;
    return Ack();
}

uint8_t TargetFamily::ReportedAreaCount() const {
    if (config_.reportedAreaCount) return *config_.reportedAreaCount;
    // Capped before narrowing, as 256 areas would otherwise be reported as 0.
    return static_cast<uint8_t>(std::min<std::size_t>(config_.areas.size(), 255));
}

Bytes TargetFamily::AreaReply(uint8_t code, const Frame& frame) {
    if (frame.Count() != kAreaIndexCount) return Refuse();
    // The index is little-endian, unlike the addresses in the reply: bytes 02 00 ask for area 2.
    const uint16_t index = static_cast<uint16_t>(frame.bytes[4] | (frame.bytes[5] << 8));
    ++state_.areaInquiries;
    if (index >= config_.areas.size()) return Refuse();
    const SimArea& a = config_.areas[index];
    Bytes data{a.type};
    for (uint32_t v : {a.start, a.end, a.blockSize, uint32_t{kPageSize}}) PutBE(data, v);
    data.push_back(0x00);
    // Type, four 32-bit fields and the closing byte make 18 bytes; the count of 17 leaves the
    // closing byte out.
    return MakeReply(code, data, static_cast<uint16_t>(data.size() - 1));
}

// The settings of the families whose flash is a list of areas (RX65x-RX72x and RA), which
// share the area inquiries. --target-id-code also describes RX1xx-RX2xx and RX61x-RX64x
// targets (their 0x0D inquiry).
bool CheckAreaOptions(const SimTargetOptions& t, TargetKind kind, std::string& error) {
    const bool rx12 = FamilyOf(kind) == Family::RX;
    // For the RX family an ID code alone passes, while the other area options are still rejected.
    const bool areasGiven = !t.areas.empty() || t.areaCount || t.noIdCode || (t.idCode && !rx12);
    if (areasGiven && FamilyOf(kind) != Family::RX65x && FamilyOf(kind) != Family::RA) {
        error =
            "--area, --area-count, --no-id-code and --target-id-code describe rx65x and ra "
            "targets";
        return false;
    }
    return true;
}

void ApplyAreaOptions(const SimTargetOptions& options, TargetConfig& config) {
    if (!options.areas.empty()) {
        config.areas = options.areas;
        // Blocks listed for the old areas would otherwise win in SetBlocks over those derived from
        // the new ones.
        config.blocks.clear();
    }
    if (options.areaCount) config.reportedAreaCount = options.areaCount;
    if (options.noIdCode) config.asksIdCode = false;
}

}  // namespace pellox::sim
