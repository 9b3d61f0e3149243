// The RL78 family: RL78 and RL78G10 targets. Connect reads the signature (0x60), RL78 also
// takes a bit rate (0x63); the erase frame (0x61) names a block by its start address and
// the write frame (0x62) a page by its block and place in it.
#include <string>

#include "sim/target_family.h"
#include "sim/target_options.h"

namespace pellox::sim {

namespace {

constexpr uint8_t kSignature = 0x60;
constexpr uint8_t kErase = 0x61;
constexpr uint8_t kWrite = 0x62;
constexpr uint8_t kBitRate = 0x63;

constexpr std::size_t kSignatureLength = 27;
constexpr std::size_t kG10SignatureLength = 9;
constexpr std::size_t kWriteLength = 264;
constexpr uint16_t kEraseCount = 3;  // the 24-bit start address; the option byte follows
constexpr uint8_t kLastPageInBlock = 3;
constexpr uint32_t kCodeBlockSize = 0x400;

// What sets an RL78G10 apart: a 9-byte signature with a 16-bit code flash end, no data
// flash, no bit rate frame, and code blocks of 1 KB whatever its device code.
struct RL78Form {
    bool g10 = false;
    uint32_t codeEndMask = 0xFFFFFF;
};
constexpr RL78Form kRL78{false, 0xFFFFFF};
constexpr RL78Form kRL78G10{true, 0xFFFF};

constexpr FrameRule kRL78Frames[] = {
    {kSignature, FrameForm::Short},
    {kErase, FrameForm::CountedPlusOne},  // the option byte follows the count
    {kWrite, FrameForm::Counted},
    {kBitRate, FrameForm::Counted},
};
// The same without the bit rate frame.
constexpr std::span<const FrameRule> kRL78G10Frames{kRL78Frames, 3};

std::vector<SimBlock> BlocksOf(const TargetConfig& config, const RL78Form& form) {
    std::vector<SimBlock> blocks;
    const uint32_t unit = !form.g10 && config.deviceCode == kRL78TwoKbDeviceCode ? 2 : 1;
    const uint64_t n = ((static_cast<uint64_t>(config.codeFlashEnd) + 1) >> 10) / unit;
    const uint64_t size = unit * uint64_t{kCodeBlockSize};
    for (uint64_t i = 0; i < n && blocks.size() < kMaxSimBlocks; ++i) {
        blocks.push_back(
            {static_cast<uint32_t>(i * size), static_cast<uint32_t>((i + 1) * size - 1)});
    }
    if (!form.g10 && config.dataFlashEnd != 0) {
        for (uint64_t a = kRL78DataFlashStart;
             a < config.dataFlashEnd && blocks.size() < kMaxSimBlocks; a += kRL78DataBlockSize) {
            blocks.push_back(
                {static_cast<uint32_t>(a), static_cast<uint32_t>(a + kRL78DataBlockSize - 1)});
        }
    }
    return blocks;
}

class RL78Target final : public TargetFamily {
public:
    RL78Target(TargetConfig config, const RL78Form& form)
        : TargetFamily(std::move(config)), form_(form) {
        config_.codeFlashEnd &= form_.codeEndMask;
        config_.dataFlashEnd = form_.g10 ? 0 : config_.dataFlashEnd & 0xFFFFFF;
        flash_.AddRegion(0, config_.codeFlashEnd);
        if (config_.dataFlashEnd >= kRL78DataFlashStart)
            flash_.AddRegion(kRL78DataFlashStart, config_.dataFlashEnd);
        SetBlocks(BlocksOf(config_, form_));
    }

private:
    std::optional<std::size_t> Length(uint8_t code, uint16_t count) const override {
        return LengthByRules(form_.g10 ? kRL78G10Frames : kRL78Frames, code, count);
    }

    bool ProgramsPage(const Frame& frame) const override { return frame.code == kWrite; }

    Bytes Serve(const Frame& frame) override {
        const Bytes& f = frame.bytes;
        const uint16_t count = frame.Count();
        switch (frame.code) {
            case kSignature:
                return Signature();
            case kBitRate:
                return TakeBitRate(frame);
            case kErase:
                // Bytes 4-6: the block's start address (24-bit little-endian); byte 7:
                // option.
                if (count != kEraseCount) return Refuse();
                return EraseByAddress(LE24(&f[4]));
            case kWrite: {
                // Bytes 4-7: the page within its 1 KB block, 0, then the block's page
                // number (16-bit little-endian): the address is bytes 5-7 read as a 24-bit
                // number plus byte 4 pages.
                if (count != kWriteLength - 4 || f[4] > kLastPageInBlock || f[5] != 0)
                    return Refuse();
                const uint32_t address = LE24(&f[5]) + f[4] * static_cast<uint32_t>(kPageSize);
                return ProgramBytes(address, &f[8], kPageSize);
            }
            default:
                return Refuse();
        }
    }

    Bytes Signature() const {
        Bytes data;
        if (form_.g10) {
            data = {static_cast<uint8_t>(config_.codeFlashEnd),
                    static_cast<uint8_t>(config_.codeFlashEnd >> 8), 0x00, 0x00, 0x03};
            Bytes reply = MakeReply(kStatusAccepted, data);
            reply.resize(kG10SignatureLength, 0x00);
            return reply;
        }
        data.assign(config_.deviceCode.begin(), config_.deviceCode.end());
        std::string name = config_.deviceName;
        name.resize(kRL78DeviceNameLength, ' ');
        data.insert(data.end(), name.begin(), name.end());
        for (uint32_t v : {config_.codeFlashEnd, config_.dataFlashEnd}) {
            data.push_back(static_cast<uint8_t>(v));
            data.push_back(static_cast<uint8_t>(v >> 8));
            data.push_back(static_cast<uint8_t>(v >> 16));
        }
        data.insert(data.end(), {0x01, 0x00, 0x00, 0x03});  // firmware version, closing byte
        Bytes reply = MakeReply(kStatusAccepted, data);
        reply.resize(kSignatureLength, 0x00);
        return reply;
    }

    RL78Form form_;
};

}  // namespace

void DescribeRL78(TargetConfig&) {
    // The defaults of TargetConfig describe an RL78 with 256 KB code and 4 KB data flash.
}

void DescribeRL78G10(TargetConfig& config) {
    config.deviceName.clear();
    config.codeFlashEnd = 0x0FFF;
    config.dataFlashEnd = 0;
}

std::unique_ptr<TargetFamily> MakeRL78(TargetConfig config) {
    return std::make_unique<RL78Target>(std::move(config), kRL78);
}
std::unique_ptr<TargetFamily> MakeRL78G10(TargetConfig config) {
    return std::make_unique<RL78Target>(std::move(config), kRL78G10);
}

bool CheckRL78Options(const SimTargetOptions& t, TargetKind kind, std::string& error) {
    const bool flashMapGiven = t.codeFlashEnd || t.dataFlashEnd || t.deviceCode || t.deviceName;
    if (FamilyOf(kind) != Family::RL78 && flashMapGiven) {
        error =
            "--code-flash-end, --data-flash-end, --device-code and --device-name describe "
            "rl78 and rl78g10 targets";
        return false;
    }
    if (kind == TargetKind::RL78G10) {
        if (t.codeFlashEnd && *t.codeFlashEnd > 0xFFFF) {
            error = "an rl78g10 target reports its code flash end in 16 bits";
            return false;
        }
        if (t.dataFlashEnd || t.deviceCode || t.deviceName) {
            error = "an rl78g10 target reports only its code flash end";
            return false;
        }
    }
    return true;
}

void ApplyRL78Options(const SimTargetOptions& options, TargetConfig& config) {
    if (options.codeFlashEnd) config.codeFlashEnd = *options.codeFlashEnd;
    if (options.dataFlashEnd) config.dataFlashEnd = *options.dataFlashEnd;
    if (options.deviceCode) config.deviceCode = *options.deviceCode;
    if (options.deviceName) config.deviceName = *options.deviceName;
}

std::vector<SimBlock> RL78DerivedBlocks(const TargetConfig& config) {
    return BlocksOf(config, kRL78);
}
std::vector<SimBlock> RL78G10DerivedBlocks(const TargetConfig& config) {
    return BlocksOf(config, kRL78G10);
}

}  // namespace pellox::sim
