// What the simulated target families share, and the table of kinds that picks a family.
//
// A family class (target_rl78.cpp, target_rx.cpp, target_rx65x.cpp, target_ra.cpp) says
// which frames it knows and how long they are, answers them, and says which of them
// program a page. Everything else lives here once: the lock, the checks every frame
// passes (the length the box cut it by, a connected target), the connect frame, the flash
// memory, the block table and the erase and write helpers on it, the ID code and bit rate
// checks, and the forms of the replies. The frames are read by the simulator's own code
// only: it is a second opinion on what the host sends.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "sim/target.h"

namespace pellox::sim {

// How long a frame is, from its count field: 2 bytes (no count), 4 + count, or one byte
// more than the count says.
enum class FrameForm { Short, Counted, CountedPlusOne };
struct FrameRule {
    uint8_t code;
    FrameForm form;
};
// The length of a frame by the first rule for its code; nullopt when none names it.
std::optional<std::size_t> LengthByRules(std::span<const FrameRule> rules, uint8_t code,
                                         uint16_t count);

// Little- and big-endian fields of frames.
uint32_t LE24(const uint8_t* p);
uint32_t LE32(const uint8_t* p);
uint32_t BE32(const uint8_t* p);
void PutBE(Bytes& out, uint32_t v);

// Bit rates the targets take, in bit/s.
bool IsTargetBitRate(uint32_t rate, bool megabit);

class TargetFamily : public TargetModel {
public:
    ~TargetFamily() override = default;

    std::optional<std::size_t> FrameLength(uint8_t code, uint16_t count) const final;
    std::optional<Bytes> Handle(const Frame& frame) final;
    bool Connect(uint8_t group, uint8_t interfaceMode) final;
    int ReplyDelayMs(const Frame& frame) const final;
    Secret SecretOf(const Frame& frame) const final;

    const TargetConfig& Config() const { return config_; }
    const std::vector<SimBlock>& Blocks() const { return blocks_; }
    std::optional<Bytes> ReadFlash(uint32_t address, std::size_t length) const;
    Bytes FlashContents() const;
    bool Preload(uint32_t address, const Bytes& bytes);
    TargetState GetState() const;

protected:
    explicit TargetFamily(TargetConfig config) : config_(std::move(config)) {}

    // The length of a frame of this family (count already within kMaxFrameCount), or
    // nullopt for a code the family does not know.
    virtual std::optional<std::size_t> Length(uint8_t code, uint16_t count) const = 0;
    // The reply to a frame of the length Length gives, to a connected target; called with
    // the lock held.
    virtual Bytes Serve(const Frame& frame) = 0;
    // Whether the frame programs a page, so that its reply waits pageProgramMs.
    virtual bool ProgramsPage(const Frame& frame) const = 0;
    // The code of the family's ID code frame; none for a family without one.
    virtual std::optional<uint8_t> IdCodeFrameCode() const { return std::nullopt; }

    // Flash memory for each area of the config (a huge area gets none), and the block table
    // from `derived` unless the config lists its blocks.
    void AddAreaFlash();
    void SetBlocks(std::vector<SimBlock> derived);

    // The refusal of a frame (55 15 00 00 00 00), counted.
    Bytes Refuse();
    Bytes EraseByNumber(uint32_t number);
    Bytes EraseByAddress(uint32_t address);
    Bytes EraseRange(uint32_t first, uint32_t last);
    Bytes ProgramBytes(uint32_t address, const uint8_t* data, std::size_t length);
    // A write frame of the RX and RA families: the 32-bit big-endian address in bytes 4-7,
    // the data after it.
    Bytes ProgramAddressed(const Frame& frame);
    // Bytes 4-5 of a frame with count 2 as a bit rate / 100 (big-endian), stored when taken.
    Bytes TakeBitRate(const Frame& frame);
    // An ID code frame (count 18: the forget flag, then the 16 bytes of the code) that
    // carries exactly `code`.
    static bool CarriesIdCode(const Frame& frame, const std::array<uint8_t, 16>& code);
    // An ID code frame of the targets of areas, checked against the config's ID code.
    Bytes TakeIdCode(const Frame& frame);
    // The area count a target of areas reports, and the reply to an area inquiry: 55, the
    // command code, count 17, type, first and last address, block size and the programming
    // unit (big-endian), a closing byte.
    uint8_t ReportedAreaCount() const;
    Bytes AreaReply(uint8_t code, const Frame& frame);

    TargetConfig config_;
    std::vector<SimBlock> blocks_;
    FlashMemory flash_;
    TargetState state_;

private:
    Bytes EraseBlock(uint32_t start, uint32_t end);

    mutable std::mutex mutex_;
};

// One row per kind: its name, its group code, its default description, the class that plays
// it and the erase blocks the host derives from a description of it (null: the target lists
// its blocks itself). The only place that tells kinds apart.
struct KindRow {
    TargetKind kind;
    const char* name;
    uint8_t group;
    Family family;
    void (*describe)(TargetConfig& config);
    std::unique_ptr<TargetFamily> (*make)(TargetConfig config);
    std::vector<SimBlock> (*derivedBlocks)(const TargetConfig& config);
};
const KindRow& RowOf(TargetKind kind);

// The families' parts of the table.
void DescribeRL78(TargetConfig& config);
void DescribeRL78G10(TargetConfig& config);
std::unique_ptr<TargetFamily> MakeRL78(TargetConfig config);
std::unique_ptr<TargetFamily> MakeRL78G10(TargetConfig config);
std::vector<SimBlock> RL78DerivedBlocks(const TargetConfig& config);
std::vector<SimBlock> RL78G10DerivedBlocks(const TargetConfig& config);
void DescribeRX1xx(TargetConfig& config);
void DescribeRX61x(TargetConfig& config);
std::unique_ptr<TargetFamily> MakeRX1xx(TargetConfig config);
std::unique_ptr<TargetFamily> MakeRX61x(TargetConfig config);
void DescribeRX65x(TargetConfig& config);
std::unique_ptr<TargetFamily> MakeRX65x(TargetConfig config);
std::vector<SimBlock> RX65xDerivedBlocks(const TargetConfig& config);
void DescribeRA(TargetConfig& config);
std::unique_ptr<TargetFamily> MakeRA(TargetConfig config);
std::vector<SimBlock> RADerivedBlocks(const TargetConfig& config);

// A description whose blocks would number more than this is cut short: no host lists more.
inline constexpr std::size_t kMaxSimBlocks = 65536;
// The largest page a write frame carries.
inline constexpr std::size_t kPageSize = 256;
// Status of an accepted frame.
inline constexpr uint8_t kStatusAccepted = 0x06;

}  // namespace pellox::sim
