// Simulated targets with flash memory, behind the simulated box.
//
// One FlashTarget plays one microcontroller of one group. It is built from a TargetConfig
// and hands every frame to the class of the target's family, each in its own file:
// target_rl78.cpp (RL78 and RL78G10: the connect sequence 0x01, 0x63, 0x60 from the signature
// settings), target_rx.cpp (RX1xx-RX2xx and RX61x-RX64x: 0x02 to 0x0E, 0x40, 0x41 from the
// device records, areas and block table), target_rx65x.cpp (RX65x-RX72x) and target_ra.cpp
// (RA), both of which describe their flash as a list of areas. What every family shares (the
// flash memory, the block table, the ID code check, the reply forms) is target_family.h.
// Every family serves the erase and write frames of its group on real flash memory, so a
// test can read back where the written bytes landed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/box.h"
#include "sim/flash.h"

namespace pellox::sim {

enum class TargetKind { RL78, RL78G10, RX1xx, RX61x, RX65x, RA2, RA4, RA6 };

// The group code of the connect frame that selects the kind.
uint8_t GroupOf(TargetKind kind);
// "rl78", "rl78g10", "rx1xx", "rx61x", "rx65x", "ra2", "ra4", "ra6".
const char* TargetKindName(TargetKind kind);
std::optional<TargetKind> TargetKindFromName(const std::string& name);
// The families, each played by one class: RL78 with RL78G10, RX1xx-RX2xx with RX61x-RX64x,
// RX65x-RX72x, RA.
enum class Family { RL78, RX, RX65x, RA };
Family FamilyOf(TargetKind kind);

// Area type codes as RX65x-RX72x and RA targets report them.
namespace sim_area {
inline constexpr uint8_t kCode = 0x00;
inline constexpr uint8_t kRAData = 0x01;
inline constexpr uint8_t kRAExtra = 0x02;
inline constexpr uint8_t kRXData = 0x01;  // the data area of RX1xx-RX2xx and RX61x-RX64x
inline constexpr uint8_t kRX65xData = 0x20;
inline constexpr uint8_t kRX65xExtra = 0x30;
}  // namespace sim_area

struct SimArea {
    uint8_t type = 0;
    uint32_t start = 0;
    uint32_t end = 0;  // inclusive
    uint32_t blockSize = 0;
};

struct SimBlock {
    uint32_t start = 0;
    uint32_t end = 0;  // inclusive
    bool operator==(const SimBlock&) const = default;
};

// RL78 data flash always begins here.
inline constexpr uint32_t kRL78DataFlashStart = 0xF1000;
inline constexpr uint32_t kRL78DataBlockSize = 0x400;
// The device code whose code flash is erased in blocks of 2 KB.
inline constexpr std::array<uint8_t, 3> kRL78TwoKbDeviceCode{0x10, 0x00, 0x0A};
inline constexpr std::size_t kRL78DeviceNameLength = 10;
// Status of a refused frame.
inline constexpr uint8_t kStatusRefused = 0x15;
// The longest count a frame may carry (a 4-byte address and 256 data bytes); a frame that
// announces more is not taken as a frame at all.
inline constexpr uint16_t kMaxFrameCount = 260;

// RX1xx-RX2xx and RX61x-RX64x: the uniform block description of the 0x0B reply, C code
// blocks of S bytes from the top of the code flash downward, E data blocks of D bytes.
struct SimUniformBlocks {
    uint32_t codeSize = 0;   // S
    uint32_t codeCount = 0;  // C
    uint32_t dataSize = 0;   // D
    uint32_t dataCount = 0;  // E
};

struct TargetConfig {
    TargetKind kind = TargetKind::RL78;

    // RL78 and RL78G10: what the signature reply (0x60) carries.
    std::array<uint8_t, 3> deviceCode{0x10, 0x00, 0x06};  // bytes 4-6 (RL78)
    std::string deviceName = "SIM-RL78  ";                // bytes 7-16, padded with blanks
    uint32_t codeFlashEnd = 0x3FFFF;                      // 24 bits for RL78, 16 bits for RL78G10
    uint32_t dataFlashEnd = 0xF1FFF;                      // RL78 only; 0: no data flash

    // RX and RA: the flash areas and the erase blocks in the host's numbering (the
    // block number of an RX1xx-RX2xx or RX61x-RX64x erase frame indexes this table).
    std::vector<SimArea> areas;
    std::vector<SimBlock> blocks;
    // RX1xx-RX2xx and RX61x-RX64x: start in the program and erase state, as if 0x0D had
    // been answered during connect.
    bool programStateAtConnect = false;

    // RX1xx-RX2xx and RX61x-RX64x connect. The device records the target offers (each a
    // 4-byte device code followed by the series name) and the index of the one it accepts
    // (none when out of range).
    std::vector<Bytes> rxDevices;
    int rxAcceptedDevice = 0;
    // Set: the 0x0B reply takes the uniform form with these sizes; unset: it lists `blocks`.
    std::optional<SimUniformBlocks> rxUniform;
    // Set: 0x0D asks for an ID code (byte 4 = 0x16) and 0x0E must carry exactly these 16
    // bytes; the reply is then `rxIdAcceptStatus`, 0x15 for any other code.
    std::optional<std::array<uint8_t, 16>> rxIdCode;
    uint8_t rxIdAcceptStatus = 0x06;
    // Replies sent as they stand in place of the ones the description gives, by command
    // code: malformed replies for tests of their refusal.
    std::map<uint8_t, Bytes> rxReplies;
    // Lawful forms of the replies, which a host must take like the plain ones: byte 4 of the
    // data area inquiry's reply (0x41; unset: 1, the one data area it lists), a user area
    // inquiry's reply (0x0A) that lists no user area, and bytes that the replies of variable
    // length (0x02, 0x0A, 0x0B, 0x41) carry after what they describe, counted in their count,
    // by command code.
    std::optional<uint8_t> rxDataAreaByte4;
    bool rxNoUserAreas = false;
    std::map<uint8_t, std::size_t> spareReplyBytes;

    // RX65x-RX72x and RA: the area count the target reports (the number of areas when
    // unset; areas beyond the list are refused when asked for), whether the RX65x-RX72x ID
    // inquiry asks for the ID code, and the ID code the target takes (RA always checks it).
    std::optional<uint8_t> reportedAreaCount;
    bool asksIdCode = true;
    std::array<uint8_t, 16> idCode = ErasedIdCode();
    static constexpr std::array<uint8_t, 16> ErasedIdCode() {
        std::array<uint8_t, 16> code{};
        code.fill(0xFF);
        return code;
    }

    // Time the target takes to program one page: the reply to a write frame waits this long.
    int pageProgramMs = 0;

    // A complete description of each kind: RL78 256 KB code flash with 4 KB data flash,
    // RL78G10 4 KB, RX and RA with code, data and (RX65x-RX72x, RA) extra areas.
    static TargetConfig Default(TargetKind kind);
};

// The erase blocks the host derives from a description: none for RX1xx-RX2xx and
// RX61x-RX64x, which list theirs (TargetConfig::blocks).
std::vector<SimBlock> DerivedBlocks(const TargetConfig& config);
// The erase blocks of an RL78 or RL78G10 target as the host derives them from the
// signature: code blocks upward from 0 (2 KB for the device code 10 00 0A on RL78,
// otherwise 1 KB), then 1 KB data blocks from 0xF1000 (RL78).
std::vector<SimBlock> RL78Blocks(const TargetConfig& config);
// The erase blocks of RX65x-RX72x (code areas from their top downward) and RA targets
// (code and data areas upward, data areas with blocks under 1 KB in 1 KB units).
std::vector<SimBlock> BlocksFromAreas(TargetKind kind, const std::vector<SimArea>& areas);
// Removes the data area of an RX1xx-RX2xx or RX61x-RX64x description, with its blocks.
void DropRXDataArea(TargetConfig& config);
// RX1xx-RX2xx uniform description: C code blocks of S bytes from `codeEnd` downward, then
// E data blocks of D bytes from `dataStart` upward.
std::vector<SimBlock> UniformBlocks(uint32_t codeEnd, uint32_t s, uint32_t c, uint32_t dataStart,
                                    uint32_t d, uint32_t e);

// What a target has been told, for tests.
struct TargetState {
    bool connected = false;
    uint8_t interfaceMode = 0;
    uint32_t bitRate = 0;       // bit/s, as the bit rate frame set it (0x63, 0x73, 0x91)
    uint32_t inputClockHz = 0;  // RX65x-RX72x frequency frame
    uint32_t peripheralClockHz = 0;
    bool idCodeAccepted = false;  // by the ID code frame (RX65x-RX72x 0x76, RA 0x93)
    unsigned idCodeFrames = 0;
    unsigned areaInquiries = 0;
    bool programState = false;               // RX1xx/RX61x: after 0x0D (and an accepted ID code)
    int selectedDevice = -1;                 // RX1xx/RX61x: the record accepted by 0x03
    uint32_t rxBitRate = 0;                  // RX1xx/RX61x: bytes 4-5 of 0x08, bit/s
    std::array<uint8_t, 6> rxBitRateTail{};  // bytes 6-11 of 0x08
    bool idCodeOffered = false;              // RX1xx/RX61x: 0x0E came
    bool eraseMode = false;                  // RX1xx/RX61x: after 0x11, until the end marker
    bool writeMode = false;                  // RX1xx/RX61x: after 0x0F, until the end marker
    unsigned blocksErased = 0;
    unsigned pagesWritten = 0;
    unsigned refused = 0;
};

class TargetFamily;

// The target a config describes, played by the class of its family (the one place that
// chooses by kind is the table of kinds in target.cpp).
class FlashTarget final : public TargetModel {
public:
    explicit FlashTarget(TargetConfig config);
    ~FlashTarget() override;

    std::optional<std::size_t> FrameLength(uint8_t code, uint16_t count) const override;
    std::optional<Bytes> Handle(const Frame& frame) override;
    bool Connect(uint8_t group, uint8_t interfaceMode) override;
    int ReplyDelayMs(const Frame& frame) const override;
    Secret SecretOf(const Frame& frame) const override;

    const TargetConfig& Config() const;
    // The blocks an erase frame may name, in the host's numbering.
    const std::vector<SimBlock>& Blocks() const;
    // Flash contents, or nullopt when the range is not all flash. Safe from any thread.
    std::optional<Bytes> ReadFlash(uint32_t address, std::size_t length) const;
    // Every region of the flash in rising addresses, one after another. Safe from any
    // thread.
    Bytes FlashContents() const;
    // Stores bytes as if programmed earlier (for tests of erase); false outside the flash.
    bool Preload(uint32_t address, const Bytes& bytes);

    using State = TargetState;
    State GetState() const;

private:
    std::unique_ptr<TargetFamily> family_;
};

}  // namespace pellox::sim
