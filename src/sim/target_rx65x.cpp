// The RX65x-RX72x family. Connect reads the signature (0x70), starts the boot program
// (0x71), sets the clocks (0x72) and the bit rate (0x73), asks whether an ID code is wanted
// (0x75) and checks it (0x76), then reads the area count (0x80) and each area (0x81). Erase
// (0x78) names a block by its start address; write (0x7A, 0x7E for the extra area) carries
// a big-endian address.
#include <string>

#include "sim/target_family.h"

namespace pellox::sim {

namespace {

constexpr uint8_t kSignature = 0x70;
constexpr uint8_t kBootStart = 0x71;
constexpr uint8_t kFrequency = 0x72;
constexpr uint8_t kBitRate = 0x73;
constexpr uint8_t kIdInquiry = 0x75;
constexpr uint8_t kIdCode = 0x76;
constexpr uint8_t kErase = 0x78;
constexpr uint8_t kWrite = 0x7A;
constexpr uint8_t kExtraWrite = 0x7E;
constexpr uint8_t kAreaCount = 0x80;
constexpr uint8_t kArea = 0x81;

// The signature reply: 29 bytes, a device type and clock ranges that the host does not read.
constexpr std::size_t kSignatureData = 24;
constexpr uint16_t kFrequencyCount = 8;  // input and peripheral clock, 32-bit little-endian
constexpr uint16_t kEraseCount = 4;

constexpr FrameRule kFrames[] = {
    {kErase, FrameForm::CountedPlusOne},  // one byte after the address
    {kSignature, FrameForm::Short},      {kBootStart, FrameForm::Short},
    {kIdInquiry, FrameForm::Short},      {kAreaCount, FrameForm::Short},
    {kWrite, FrameForm::Counted},        {kExtraWrite, FrameForm::Counted},
    {kFrequency, FrameForm::Counted},    {kBitRate, FrameForm::Counted},
    {kIdCode, FrameForm::Counted},       {kArea, FrameForm::Counted},
};

class RX65xTarget final : public TargetFamily {
public:
    explicit RX65xTarget(TargetConfig config) : TargetFamily(std::move(config)) {
        AddAreaFlash();
        SetBlocks(RX65xDerivedBlocks(config_));
    }

private:
    std::optional<std::size_t> Length(uint8_t code, uint16_t count) const override {
        return LengthByRules(kFrames, code, count);
    }

    std::optional<uint8_t> IdCodeFrameCode() const override { return kIdCode; }
    bool ProgramsPage(const Frame& frame) const override {
        return frame.code == kWrite || frame.code == kExtraWrite;
    }

    Bytes Serve(const Frame& frame) override {
        const Bytes& f = frame.bytes;
        switch (frame.code) {
            case kSignature: {
                Bytes data(kSignatureData + 1, 0x00);
                const std::string name = "SIM-RX65x";
                std::copy(name.begin(), name.end(), data.begin());
                return MakeReply(kSignature, data, kSignatureData);
            }
            case kBootStart:
                return Ack();
            case kFrequency:
                if (frame.Count() != kFrequencyCount) return Refuse();
                state_.inputClockHz = LE32(&f[4]);
                state_.peripheralClockHz = LE32(&f[8]);
                return Ack();
            case kBitRate:
                return TakeBitRate(frame);
            case kIdInquiry:
                // Byte 4: 0 asks for the ID code.
                return MakeReply(kIdInquiry, {static_cast<uint8_t>(config_.asksIdCode ? 0 : 1), 0});
            case kIdCode:
                return TakeIdCode(frame);
            case kAreaCount:
                return MakeReply(kAreaCount, {ReportedAreaCount(), 0});
            case kArea:
                return AreaReply(kArea, frame);
            case kErase:
                if (frame.Count() != kEraseCount) return Refuse();
                return EraseByAddress(LE32(&f[4]));
            case kWrite:
            case kExtraWrite:
                return ProgramAddressed(frame);
            default:
                return Refuse();
        }
    }
};

}  // namespace

void DescribeRX65x(TargetConfig& c) {
    c.areas = {{sim_area::kCode, 0xFFF00000, 0xFFFFFFFF, 0x8000},
               {sim_area::kRX65xData, 0x00100000, 0x00107FFF, 0x40},
               {sim_area::kRX65xExtra, 0x00120040, 0x0012007F, 0x40}};
    c.deviceName.clear();
}

std::unique_ptr<TargetFamily> MakeRX65x(TargetConfig config) {
    return std::make_unique<RX65xTarget>(std::move(config));
}

// Code areas from their top down; the data and extra areas are erased by the host in other
// ways and add no blocks.
std::vector<SimBlock> RX65xDerivedBlocks(const TargetConfig& config) {
    std::vector<SimBlock> blocks;
    for (const SimArea& area : config.areas) {
        if (area.blockSize == 0 || area.end < area.start || area.type != sim_area::kCode) continue;
        // 64-bit so that an area starting at 0 ends the listing.
        for (int64_t e = area.end;
             e >= static_cast<int64_t>(area.start) &&
             e + 1 >= static_cast<int64_t>(area.blockSize) && blocks.size() < kMaxSimBlocks;
             e -= area.blockSize) {
            blocks.push_back(
                {static_cast<uint32_t>(e + 1 - area.blockSize), static_cast<uint32_t>(e)});
        }
    }
    return blocks;
}

}  // namespace pellox::sim
