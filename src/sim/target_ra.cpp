// The RA family (RA2, RA4, RA6). Connect reads the signature (0x90, the area count in it),
// sets the bit rate (0x91), checks the ID code (0x93) and reads each area (0x9A). Erase
// (0x95) names a block by its first and last address; write (0x97) carries a big-endian
// address.
#include "sim/target_family.h"

namespace pellox::sim {

namespace {

constexpr uint8_t kSignature = 0x90;
constexpr uint8_t kBitRate = 0x91;
constexpr uint8_t kIdCode = 0x93;
constexpr uint8_t kErase = 0x95;
constexpr uint8_t kWrite = 0x97;
constexpr uint8_t kArea = 0x9A;

// The signature reply: 17 bytes, the area count in byte 12.
constexpr std::size_t kSignatureData = 12;
constexpr std::size_t kAreaCountAt = 8;  // in the data, from byte 4
constexpr uint16_t kEraseCount = 8;
// Data areas are erased in units of at least 1 KB, whatever their block size.
constexpr uint64_t kDataEraseUnit = 1024;

constexpr FrameRule kFrames[] = {
    {kSignature, FrameForm::Short}, {kErase, FrameForm::Counted},  {kWrite, FrameForm::Counted},
    {kBitRate, FrameForm::Counted}, {kIdCode, FrameForm::Counted}, {kArea, FrameForm::Counted},
};

class RATarget final : public TargetFamily {
public:
    explicit RATarget(TargetConfig config) : TargetFamily(std::move(config)) {
        AddAreaFlash();
        SetBlocks(RADerivedBlocks(config_));
    }

private:
    std::optional<std::size_t> Length(uint8_t code, uint16_t count) const override {
        return LengthByRules(kFrames, code, count);
    }

    std::optional<uint8_t> IdCodeFrameCode() const override { return kIdCode; }
    bool ProgramsPage(const Frame& frame) const override { return frame.code == kWrite; }

    Bytes Serve(const Frame& frame) override {
        const Bytes& f = frame.bytes;
        switch (frame.code) {
            case kSignature: {
                Bytes data(kSignatureData + 1, 0x00);
                data[kAreaCountAt] = ReportedAreaCount();
                return MakeReply(kSignature, data, kSignatureData);
            }
            case kBitRate:
                return TakeBitRate(frame);
            case kIdCode:
                return TakeIdCode(frame);
            case kArea:
                return AreaReply(kArea, frame);
            case kErase:
                if (frame.Count() != kEraseCount) return Refuse();
                return EraseRange(LE32(&f[4]), LE32(&f[8]));
            case kWrite:
                return ProgramAddressed(frame);
            default:
                return Refuse();
        }
    }
};

}  // namespace

void DescribeRA(TargetConfig& c) {
    c.areas = {{sim_area::kCode, 0x00000000, 0x0000FFFF, 0x2000},
               {sim_area::kCode, 0x00010000, 0x0007FFFF, 0x8000},
               {sim_area::kRAData, 0x08000000, 0x08001FFF, 0x40},
               {sim_area::kRAExtra, 0x0100A130, 0x0100A16F, 0x40}};
    c.deviceName.clear();
}

std::unique_ptr<TargetFamily> MakeRA(TargetConfig config) {
    return std::make_unique<RATarget>(std::move(config));
}

// Code and data areas upward, data areas with blocks under 1 KB in 1 KB units.
std::vector<SimBlock> RADerivedBlocks(const TargetConfig& config) {
    std::vector<SimBlock> blocks;
    for (const SimArea& area : config.areas) {
        if (area.blockSize == 0 || area.end < area.start) continue;
        if (area.type != sim_area::kCode && area.type != sim_area::kRAData) continue;
        uint64_t step = area.blockSize;
        if (area.type == sim_area::kRAData && step < kDataEraseUnit) step = kDataEraseUnit;
        for (uint64_t a = area.start; a < area.end && blocks.size() < kMaxSimBlocks; a += step)
            blocks.push_back({static_cast<uint32_t>(a), static_cast<uint32_t>(a + step - 1)});
    }
    return blocks;
}

}  // namespace pellox::sim
