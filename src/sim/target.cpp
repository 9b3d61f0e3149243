#include "sim/target.h"

#include <algorithm>
#include <string>

namespace pellox::sim {

namespace {

// Frame codes the targets serve (the simulator keeps its own list on purpose).
constexpr uint8_t kSignature = 0x60;
constexpr uint8_t kRL78Erase = 0x61;
constexpr uint8_t kRL78Write = 0x62;
constexpr uint8_t kRL78BitRate = 0x63;
constexpr uint8_t kDeviceInquiry = 0x02;
constexpr uint8_t kDeviceSelect = 0x03;
constexpr uint8_t kClockModeInquiry = 0x04;
constexpr uint8_t kClockModeSelect = 0x05;
constexpr uint8_t kMultiplierInquiry = 0x06;
constexpr uint8_t kFrequencyInquiry = 0x07;
constexpr uint8_t kNewBitRate = 0x08;
constexpr uint8_t kUserBootAreaInquiry = 0x09;
constexpr uint8_t kUserAreaInquiry = 0x0A;
constexpr uint8_t kBlockInquiry = 0x0B;
constexpr uint8_t kProgrammingUnitInquiry = 0x0C;
constexpr uint8_t kProgramEraseState = 0x0D;
constexpr uint8_t kIdCodeCheck = 0x0E;
constexpr uint8_t kDataAreaAvailability = 0x40;
constexpr uint8_t kDataAreaInquiry = 0x41;
constexpr uint8_t kWriteStart = 0x0F;
constexpr uint8_t kRXWrite = 0x10;
constexpr uint8_t kEraseStart = 0x11;
constexpr uint8_t kRXErase = 0x12;
constexpr uint8_t kRX65xErase = 0x78;
constexpr uint8_t kRX65xWrite = 0x7A;
constexpr uint8_t kRX65xExtraWrite = 0x7E;
constexpr uint8_t kRAErase = 0x95;
constexpr uint8_t kRAWrite = 0x97;
// The connect sequences of the targets that describe their flash as areas.
constexpr uint8_t kRX65xSignature = 0x70;
constexpr uint8_t kRX65xBootStart = 0x71;
constexpr uint8_t kRX65xFrequency = 0x72;
constexpr uint8_t kRX65xBitRate = 0x73;
constexpr uint8_t kRX65xIdInquiry = 0x75;
constexpr uint8_t kRX65xIdCode = 0x76;
constexpr uint8_t kRX65xAreaCount = 0x80;
constexpr uint8_t kRX65xArea = 0x81;
constexpr uint8_t kRASignature = 0x90;
constexpr uint8_t kRABitRate = 0x91;
constexpr uint8_t kRAIdCode = 0x93;
constexpr uint8_t kRAArea = 0x9A;
// Signature replies: 29 bytes (RX65x-RX72x) and 17 bytes (RA, the area count in byte 12).
constexpr std::size_t kRX65xSignatureData = 24;
constexpr std::size_t kRASignatureData = 12;
constexpr std::size_t kRAAreaCountAt = 8;  // in the data, from byte 4
// An ID code frame: the forget flag (2 bytes), then the 16 bytes of the code.
constexpr uint16_t kIdCodeCount = 18;
// Areas larger than this get no flash memory (a test that describes a huge area only wants
// the host to refuse it).
constexpr uint64_t kMaxSimRegionBytes = 64ull << 20;

constexpr uint8_t kWriteStartMode = 0x43;             // byte 4 of AA 0F 01 00 43
constexpr uint8_t kUniformMark = 0xDD;                // byte 4 of the uniform 0x0B reply
constexpr uint8_t kSpareByte = 0x5A;                  // what spare reply bytes hold
constexpr uint8_t kIdCodeAsked = 0x16;                // byte 4 of the 0x0D reply
constexpr uint8_t kClockModeBytes[2] = {0x00, 0x50};  // bytes 4-5 of the clock mode frame
constexpr std::size_t kRL78SignatureLength = 27;
constexpr std::size_t kRL78G10SignatureLength = 9;
constexpr std::size_t kRL78WriteLength = 264;
constexpr std::size_t kPageSize = 256;
constexpr uint32_t kRL78DataFlashFirst = kRL78DataFlashStart;
// A description whose blocks would number more than this is cut short: no host lists more.
constexpr std::size_t kMaxSimBlocks = 65536;

uint32_t LE24(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
}
uint32_t LE32(const uint8_t* p) {
    return LE24(p) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t BE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

bool IsRX12(TargetKind kind) {
    return kind == TargetKind::RX1xx || kind == TargetKind::RX61x;
}

void PutBE(Bytes& out, uint32_t v) {
    for (int i = 24; i >= 0; i -= 8) out.push_back(static_cast<uint8_t>(v >> i));
}

// A variable reply: status, count, data, and one closing byte (the two's complement of the
// sum of the bytes after the mark).
Bytes VariableReply(uint8_t status, const Bytes& data) {
    Bytes reply = MakeReply(status, data);
    uint8_t sum = 0;
    for (std::size_t i = 1; i < reply.size(); ++i) sum = static_cast<uint8_t>(sum + reply[i]);
    reply.push_back(static_cast<uint8_t>(0x100 - sum));
    return reply;
}

// A device record: the 4-byte device code and the series name.
Bytes DeviceRecord(const Bytes& code, const std::string& name) {
    Bytes record = code;
    record.insert(record.end(), name.begin(), name.end());
    return record;
}

}  // namespace

uint8_t GroupOf(TargetKind kind) {
    switch (kind) {
        case TargetKind::RL78:
            return 0x10;
        case TargetKind::RL78G10:
            return 0x11;
        case TargetKind::RX1xx:
            return 0x20;
        case TargetKind::RX61x:
            return 0x21;
        case TargetKind::RX65x:
            return 0x22;
        case TargetKind::RA2:
            return 0x30;
        case TargetKind::RA4:
            return 0x31;
        case TargetKind::RA6:
            return 0x32;
    }
    return 0;
}

const char* TargetKindName(TargetKind kind) {
    switch (kind) {
        case TargetKind::RL78:
            return "rl78";
        case TargetKind::RL78G10:
            return "rl78g10";
        case TargetKind::RX1xx:
            return "rx1xx";
        case TargetKind::RX61x:
            return "rx61x";
        case TargetKind::RX65x:
            return "rx65x";
        case TargetKind::RA2:
            return "ra2";
        case TargetKind::RA4:
            return "ra4";
        case TargetKind::RA6:
            return "ra6";
    }
    return "";
}

std::optional<TargetKind> TargetKindFromName(const std::string& name) {
    for (TargetKind k :
         {TargetKind::RL78, TargetKind::RL78G10, TargetKind::RX1xx, TargetKind::RX61x,
          TargetKind::RX65x, TargetKind::RA2, TargetKind::RA4, TargetKind::RA6}) {
        if (name == TargetKindName(k)) return k;
    }
    return std::nullopt;
}

bool IsRL78(TargetKind kind) {
    return kind == TargetKind::RL78 || kind == TargetKind::RL78G10;
}
bool IsRA(TargetKind kind) {
    return kind == TargetKind::RA2 || kind == TargetKind::RA4 || kind == TargetKind::RA6;
}

TargetConfig TargetConfig::Default(TargetKind kind) {
    TargetConfig c;
    c.kind = kind;
    switch (kind) {
        case TargetKind::RL78:
            break;
        case TargetKind::RL78G10:
            c.deviceName.clear();
            c.codeFlashEnd = 0x0FFF;
            c.dataFlashEnd = 0;
            break;
        case TargetKind::RX1xx:
            // Uniform block description.
            c.areas = {{sim_area::kCode, 0xFFFC0000, 0xFFFFFFFF, 0x800},
                       {sim_area::kRXData, 0x00100000, 0x00101FFF, 0x400}};
            c.rxUniform = SimUniformBlocks{0x800, 128, 0x400, 8};
            c.blocks = UniformBlocks(0xFFFFFFFF, 0x800, 128, 0x00100000, 0x400, 8);
            c.rxDevices = {DeviceRecord({0x35, 0x31, 0x31, 0x30}, "RX130SIM")};
            break;
        case TargetKind::RX61x:
            // Listed block description, in the same order as a uniform one would give.
            c.areas = {{sim_area::kCode, 0xFFF80000, 0xFFFFFFFF, 0x4000},
                       {sim_area::kRXData, 0x00100000, 0x00107FFF, 0x800}};
            c.blocks = UniformBlocks(0xFFFFFFFF, 0x4000, 32, 0x00100000, 0x800, 16);
            c.rxDevices = {DeviceRecord({0x35, 0x36, 0x31, 0x30}, "RX631SIM")};
            break;
        case TargetKind::RX65x:
            c.areas = {{sim_area::kCode, 0xFFF00000, 0xFFFFFFFF, 0x8000},
                       {sim_area::kRX65xData, 0x00100000, 0x00107FFF, 0x40},
                       {sim_area::kRX65xExtra, 0x00120040, 0x0012007F, 0x40}};
            break;
        case TargetKind::RA2:
        case TargetKind::RA4:
        case TargetKind::RA6:
            c.areas = {{sim_area::kCode, 0x00000000, 0x0000FFFF, 0x2000},
                       {sim_area::kCode, 0x00010000, 0x0007FFFF, 0x8000},
                       {sim_area::kRAData, 0x08000000, 0x08001FFF, 0x40},
                       {sim_area::kRAExtra, 0x0100A130, 0x0100A16F, 0x40}};
            break;
    }
    if (!IsRL78(kind)) c.deviceName.clear();
    return c;
}

std::vector<SimBlock> RL78Blocks(const TargetConfig& config) {
    std::vector<SimBlock> blocks;
    uint32_t unit = 1;
    if (config.kind == TargetKind::RL78 && config.deviceCode == kRL78TwoKbDeviceCode) unit = 2;
    uint64_t n = ((static_cast<uint64_t>(config.codeFlashEnd) + 1) >> 10) / unit;
    uint64_t size = unit * 1024ull;
    for (uint64_t i = 0; i < n && blocks.size() < kMaxSimBlocks; ++i) {
        blocks.push_back(
            {static_cast<uint32_t>(i * size), static_cast<uint32_t>((i + 1) * size - 1)});
    }
    if (config.kind == TargetKind::RL78 && config.dataFlashEnd != 0) {
        for (uint64_t a = kRL78DataFlashFirst;
             a < config.dataFlashEnd && blocks.size() < kMaxSimBlocks; a += kRL78DataBlockSize) {
            blocks.push_back(
                {static_cast<uint32_t>(a), static_cast<uint32_t>(a + kRL78DataBlockSize - 1)});
        }
    }
    return blocks;
}

std::vector<SimBlock> BlocksFromAreas(TargetKind kind, const std::vector<SimArea>& areas) {
    std::vector<SimBlock> blocks;
    for (const SimArea& area : areas) {
        if (area.blockSize == 0 || area.end < area.start) continue;
        if (kind == TargetKind::RX65x) {
            if (area.type != sim_area::kCode) continue;
            // From the top down; 64-bit so that an area starting at 0 ends the listing.
            for (int64_t e = area.end;
                 e >= static_cast<int64_t>(area.start) &&
                 e + 1 >= static_cast<int64_t>(area.blockSize) && blocks.size() < kMaxSimBlocks;
                 e -= area.blockSize) {
                blocks.push_back(
                    {static_cast<uint32_t>(e + 1 - area.blockSize), static_cast<uint32_t>(e)});
            }
        } else if (IsRA(kind)) {
            if (area.type != sim_area::kCode && area.type != sim_area::kRAData) continue;
            uint64_t step = area.blockSize;
            if (area.type == sim_area::kRAData && step < 1024) step = 1024;
            for (uint64_t a = area.start; a < area.end && blocks.size() < kMaxSimBlocks;
                 a += step) {
                blocks.push_back({static_cast<uint32_t>(a), static_cast<uint32_t>(a + step - 1)});
            }
        }
    }
    return blocks;
}

void DropRXDataArea(TargetConfig& config) {
    for (auto a = config.areas.begin(); a != config.areas.end();) {
        if (a->type != sim_area::kRXData) {
            ++a;
            continue;
        }
        const SimArea data = *a;
        a = config.areas.erase(a);
        std::erase_if(config.blocks, [&data](const SimBlock& b) {
            return b.start >= data.start && b.end <= data.end;
        });
    }
}

std::vector<SimBlock> UniformBlocks(uint32_t codeEnd, uint32_t s, uint32_t c, uint32_t dataStart,
                                    uint32_t d, uint32_t e) {
    std::vector<SimBlock> blocks;
    for (uint64_t j = 0; j < c && s != 0 && blocks.size() < kMaxSimBlocks; ++j) {
        int64_t end = static_cast<int64_t>(codeEnd) - static_cast<int64_t>(s * j);
        if (end + 1 < static_cast<int64_t>(s)) break;
        blocks.push_back({static_cast<uint32_t>(end + 1 - s), static_cast<uint32_t>(end)});
    }
    for (uint64_t j = 0; j < e && dataStart != 0 && blocks.size() < kMaxSimBlocks; ++j) {
        uint64_t start = dataStart + d * j;
        blocks.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(start + d - 1)});
    }
    return blocks;
}

FlashTarget::FlashTarget(TargetConfig config) : config_(std::move(config)) {
    if (config_.kind == TargetKind::RL78G10) {
        config_.codeFlashEnd &= 0xFFFF;
        config_.dataFlashEnd = 0;
    } else if (config_.kind == TargetKind::RL78) {
        config_.codeFlashEnd &= 0xFFFFFF;
        config_.dataFlashEnd &= 0xFFFFFF;
    }
    if (IsRL78(config_.kind)) {
        flash_.AddRegion(0, config_.codeFlashEnd);
        if (config_.dataFlashEnd >= kRL78DataFlashFirst)
            flash_.AddRegion(kRL78DataFlashFirst, config_.dataFlashEnd);
        blocks_ = config_.blocks.empty() ? RL78Blocks(config_) : config_.blocks;
    } else {
        for (const SimArea& a : config_.areas) {
            if (a.end >= a.start && static_cast<uint64_t>(a.end) - a.start < kMaxSimRegionBytes)
                flash_.AddRegion(a.start, a.end);
        }
        blocks_ =
            config_.blocks.empty() ? BlocksFromAreas(config_.kind, config_.areas) : config_.blocks;
    }
}

bool FlashTarget::HasPreparation() const {
    return IsRX12(config_.kind);
}

std::optional<std::size_t> FlashTarget::FrameLength(uint8_t code, uint16_t count) const {
    if (count > kMaxFrameCount) return std::nullopt;
    const std::size_t plain = 4 + static_cast<std::size_t>(count);
    switch (config_.kind) {
        case TargetKind::RL78:
            if (code == kRL78BitRate) return plain;
            [[fallthrough]];
        case TargetKind::RL78G10:
            if (code == kSignature) return 2;
            if (code == kRL78Erase) return plain + 1;  // the option byte follows the count
            if (code == kRL78Write) return plain;
            return std::nullopt;
        case TargetKind::RX1xx:
        case TargetKind::RX61x:
            switch (code) {
                case kDeviceInquiry:
                case kClockModeInquiry:
                case kMultiplierInquiry:
                case kFrequencyInquiry:
                case kUserBootAreaInquiry:
                case kUserAreaInquiry:
                case kBlockInquiry:
                case kProgrammingUnitInquiry:
                case kDataAreaAvailability:
                case kDataAreaInquiry:
                    return 2;
                case kDeviceSelect:
                case kIdCodeCheck:
                    return plain;
                case kClockModeSelect:
                case kNewBitRate:
                    return plain + 1;  // one byte more than the count says
                default:
                    break;
            }
            if (code == kProgramEraseState || code == kEraseStart) return 2;
            if (code == kWriteStart || code == kRXWrite) return plain;
            if (code == kRXErase) {
                // RX61x-RX64x adds the block unit after the block number.
                if (count == 1 && config_.kind == TargetKind::RX61x) return plain + 1;
                return plain;
            }
            return std::nullopt;
        case TargetKind::RX65x:
            if (code == kRX65xErase) return plain + 1;  // one byte after the address
            if (code == kRX65xSignature || code == kRX65xBootStart || code == kRX65xIdInquiry ||
                code == kRX65xAreaCount)
                return 2;
            if (code == kRX65xWrite || code == kRX65xExtraWrite || code == kRX65xFrequency ||
                code == kRX65xBitRate || code == kRX65xIdCode || code == kRX65xArea)
                return plain;
            return std::nullopt;
        case TargetKind::RA2:
        case TargetKind::RA4:
        case TargetKind::RA6:
            if (code == kRASignature) return 2;
            if (code == kRAErase || code == kRAWrite || code == kRABitRate || code == kRAIdCode ||
                code == kRAArea)
                return plain;
            return std::nullopt;
    }
    return std::nullopt;
}

bool FlashTarget::Connect(uint8_t group, uint8_t interfaceMode) {
    std::lock_guard lock(mutex_);
    if (group != GroupOf(config_.kind) || interfaceMode > 1) {
        state_.connected = false;
        return false;
    }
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

int FlashTarget::ReplyDelayMs(const Frame& frame) const {
    if (config_.pageProgramMs <= 0) return 0;
    switch (frame.code) {
        case kRL78Write:
            return IsRL78(config_.kind) ? config_.pageProgramMs : 0;
        case kRXWrite:
            // The end marker programs nothing.
            return IsRX12(config_.kind) && frame.Count() > 4 ? config_.pageProgramMs : 0;
        case kRX65xWrite:
        case kRX65xExtraWrite:
            return config_.kind == TargetKind::RX65x ? config_.pageProgramMs : 0;
        case kRAWrite:
            return IsRA(config_.kind) ? config_.pageProgramMs : 0;
        default:
            return 0;
    }
}

std::optional<Bytes> FlashTarget::ReadFlash(uint32_t address, std::size_t length) const {
    std::lock_guard lock(mutex_);
    return flash_.Read(address, length);
}

bool FlashTarget::Preload(uint32_t address, const Bytes& bytes) {
    std::lock_guard lock(mutex_);
    if (bytes.empty() || !flash_.Contains(address, bytes.size())) return false;
    // Erased first, so that the stored bytes are exactly the given ones.
    flash_.Erase(address, static_cast<uint32_t>(address + (bytes.size() - 1)));
    return flash_.Program(address, bytes.data(), bytes.size());
}

FlashTarget::State FlashTarget::GetState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

Bytes FlashTarget::Refuse() {
    ++state_.refused;
    return MakeReply(kStatusRefused, {0, 0});
}

Bytes FlashTarget::Signature() const {
    Bytes data;
    if (config_.kind == TargetKind::RL78G10) {
        data = {static_cast<uint8_t>(config_.codeFlashEnd),
                static_cast<uint8_t>(config_.codeFlashEnd >> 8), 0x00, 0x00, 0x03};
        Bytes reply = MakeReply(0x06, data);
        reply.resize(kRL78G10SignatureLength, 0x00);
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
    Bytes reply = MakeReply(0x06, data);
    reply.resize(kRL78SignatureLength, 0x00);
    return reply;
}

// A variable reply with the spare bytes the description gives for its code after the data.
Bytes FlashTarget::Variable(uint8_t status, Bytes data) const {
    if (auto it = config_.spareReplyBytes.find(status); it != config_.spareReplyBytes.end())
        data.insert(data.end(), it->second, kSpareByte);
    return VariableReply(status, data);
}

Bytes FlashTarget::RXDeviceList() const {
    Bytes data{static_cast<uint8_t>(config_.rxDevices.size())};
    for (const Bytes& record : config_.rxDevices) {
        data.push_back(static_cast<uint8_t>(record.size()));
        data.insert(data.end(), record.begin(), record.end());
    }
    return Variable(kDeviceInquiry, data);
}

Bytes FlashTarget::RXAreaReply(uint8_t status, bool data) const {
    Bytes body{0};
    for (const SimArea& a : config_.areas) {
        if ((a.type == sim_area::kRXData) != data) continue;
        if (!data && config_.rxNoUserAreas) break;
        ++body[0];
        PutBE(body, a.start);
        PutBE(body, a.end);
        if (data) break;
    }
    if (data && config_.rxDataAreaByte4) body[0] = *config_.rxDataAreaByte4;
    return Variable(status, body);
}

Bytes FlashTarget::RXBlockReply() const {
    Bytes body;
    if (config_.rxUniform) {
        const SimUniformBlocks& u = *config_.rxUniform;
        body.push_back(kUniformMark);
        for (uint32_t v : {0u, u.codeSize, u.codeCount, 0u, u.dataSize, u.dataCount})
            PutBE(body, v);
    } else {
        body.push_back(static_cast<uint8_t>(config_.blocks.size()));
        for (const SimBlock& b : config_.blocks) {
            PutBE(body, b.start);
            PutBE(body, b.end);
        }
    }
    return Variable(kBlockInquiry, body);
}

std::optional<Bytes> FlashTarget::RXConnectReply(const Frame& frame) {
    const Bytes& f = frame.bytes;
    const uint16_t count = frame.Count();
    switch (frame.code) {
        case kDeviceInquiry:
        case kDeviceSelect:
        case kClockModeInquiry:
        case kClockModeSelect:
        case kMultiplierInquiry:
        case kFrequencyInquiry:
        case kNewBitRate:
        case kUserBootAreaInquiry:
        case kUserAreaInquiry:
        case kBlockInquiry:
        case kProgrammingUnitInquiry:
        case kProgramEraseState:
        case kIdCodeCheck:
        case kDataAreaAvailability:
        case kDataAreaInquiry:
            break;
        default:
            return std::nullopt;
    }
    if (auto it = config_.rxReplies.find(frame.code); it != config_.rxReplies.end())
        return it->second;
    const bool hasData = std::any_of(config_.areas.begin(), config_.areas.end(),
                                     [](const SimArea& a) { return a.type == sim_area::kRXData; });
    switch (frame.code) {
        case kDeviceInquiry:
            return RXDeviceList();
        case kDeviceSelect: {
            const Bytes record(f.begin() + 4, f.end());
            const int accepted = config_.rxAcceptedDevice;
            if (accepted >= 0 && static_cast<std::size_t>(accepted) < config_.rxDevices.size() &&
                record == config_.rxDevices[static_cast<std::size_t>(accepted)]) {
                state_.selectedDevice = accepted;
                return Ack();
            }
            return Refuse();
        }
        case kClockModeInquiry:
            return MakeReply(kClockModeInquiry, {0x01, 0x00});
        case kClockModeSelect:
            if (count != 1 || f[4] != kClockModeBytes[0] || f[5] != kClockModeBytes[1])
                return Refuse();
            return Ack();
        case kMultiplierInquiry:
            return MakeReply(0x06, {0x02, 0x04, 0x01, 0x02, 0x04, 0x08});
        case kFrequencyInquiry:
            return MakeReply(kFrequencyInquiry,
                             {0x02, 0x00, 0x64, 0x0C, 0x80, 0x00, 0x64, 0x06, 0x40, 0x00});
        case kUserBootAreaInquiry:
            return MakeReply(kUserBootAreaInquiry,
                             {0x01, 0xFF, 0x7F, 0xC0, 0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0x00});
        case kUserAreaInquiry:
            return RXAreaReply(kUserAreaInquiry, false);
        case kDataAreaAvailability:
            return MakeReply(kDataAreaAvailability, {static_cast<uint8_t>(hasData ? 1 : 0), 0x00});
        case kDataAreaInquiry:
            if (!hasData) return Refuse();
            return RXAreaReply(kDataAreaInquiry, true);
        case kBlockInquiry:
            return RXBlockReply();
        case kProgrammingUnitInquiry:
            return MakeReply(kProgrammingUnitInquiry, {0x01, 0x01, 0x00});
        case kNewBitRate: {
            if (count != 7) return Refuse();
            const uint32_t rate = ((f[4] << 8) | f[5]) * 100u;
            if (rate != 115200 && rate != 250000 && rate != 500000) return Refuse();
            state_.rxBitRate = rate;
            std::copy(f.begin() + 6, f.begin() + 12, state_.rxBitRateTail.begin());
            return Ack();
        }
        case kProgramEraseState: {
            Bytes reply = Ack();
            if (config_.rxIdCode) {
                reply[4] = kIdCodeAsked;
            } else {
                state_.programState = true;
            }
            return reply;
        }
        case kIdCodeCheck: {
            state_.idCodeOffered = true;
            if (count != 18 || !config_.rxIdCode) return Refuse();
            if (!std::equal(config_.rxIdCode->begin(), config_.rxIdCode->end(), f.begin() + 6))
                return Refuse();
            state_.programState = true;
            return MakeReply(config_.rxIdAcceptStatus, {0x00, 0x00});
        }

        default:
            return std::nullopt;
    }
}

uint8_t FlashTarget::ReportedAreaCount() const {
    if (config_.reportedAreaCount) return *config_.reportedAreaCount;
    return static_cast<uint8_t>(std::min<std::size_t>(config_.areas.size(), 255));
}

// 55, the command code, count 17, type, first and last address, block size and the
// programming unit (big-endian), a closing byte.
Bytes FlashTarget::AreaReply(uint8_t code, uint16_t index) {
    ++state_.areaInquiries;
    if (index >= config_.areas.size()) return Refuse();
    const SimArea& a = config_.areas[index];
    Bytes data{a.type};
    for (uint32_t v : {a.start, a.end, a.blockSize, uint32_t{kPageSize}}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<uint8_t>(v >> shift));
    }
    data.push_back(0x00);
    return MakeReply(code, data, static_cast<uint16_t>(data.size() - 1));
}

Bytes FlashTarget::TakeIdCode(const Frame& frame) {
    ++state_.idCodeFrames;
    if (frame.Count() != kIdCodeCount) return Refuse();
    if (!std::equal(config_.idCode.begin(), config_.idCode.end(), frame.bytes.begin() + 6))
        return Refuse();
    state_.idCodeAccepted = true;
    return Ack();
}

Bytes FlashTarget::TakeBitRate(const Frame& frame) {
    const Bytes& f = frame.bytes;
    if (frame.Count() != 2) return Refuse();
    uint32_t rate = ((f[4] << 8) | f[5]) * 100u;
    if (rate != 115200 && rate != 250000 && rate != 500000 && rate != 1000000) return Refuse();
    state_.bitRate = rate;
    return Ack();
}

// The connect frames of the RX65x-RX72x and RA targets; nullopt for any other frame.
std::optional<Bytes> FlashTarget::HandleAreaTarget(const Frame& frame) {
    const Bytes& f = frame.bytes;
    switch (frame.code) {
        case kRX65xSignature: {
            // A device type and clock ranges; the host does not read them.
            Bytes data(kRX65xSignatureData + 1, 0x00);
            const std::string name = "SIM-RX65x";
            std::copy(name.begin(), name.end(), data.begin());
            return MakeReply(kRX65xSignature, data, kRX65xSignatureData);
        }
        case kRX65xBootStart:
            return Ack();
        case kRX65xFrequency:
            if (frame.Count() != 8) return Refuse();
            state_.inputClockHz = LE32(&f[4]);
            state_.peripheralClockHz = LE32(&f[8]);
            return Ack();
        case kRX65xBitRate:
        case kRABitRate:
            return TakeBitRate(frame);
        case kRX65xIdInquiry:
            // Byte 4: 0 asks for the ID code.
            return MakeReply(kRX65xIdInquiry,
                             {static_cast<uint8_t>(config_.asksIdCode ? 0 : 1), 0});
        case kRX65xIdCode:
        case kRAIdCode:
            return TakeIdCode(frame);
        case kRX65xAreaCount:
            return MakeReply(kRX65xAreaCount, {ReportedAreaCount(), 0});
        case kRASignature: {
            Bytes data(kRASignatureData + 1, 0x00);
            data[kRAAreaCountAt] = ReportedAreaCount();
            return MakeReply(kRASignature, data, kRASignatureData);
        }
        case kRX65xArea:
        case kRAArea:
            if (frame.Count() != 2) return Refuse();
            return AreaReply(frame.code, static_cast<uint16_t>(f[4] | (f[5] << 8)));
        default:
            return std::nullopt;
    }
}

Bytes FlashTarget::EraseBlock(uint32_t start, uint32_t end) {
    if (!flash_.Erase(start, end)) return Refuse();
    ++state_.blocksErased;
    return Ack();
}

Bytes FlashTarget::EraseByNumber(uint32_t number) {
    if (number >= blocks_.size()) return Refuse();
    return EraseBlock(blocks_[number].start, blocks_[number].end);
}

Bytes FlashTarget::EraseByAddress(uint32_t address) {
    auto it = std::find_if(blocks_.begin(), blocks_.end(),
                           [address](const SimBlock& b) { return b.start == address; });
    if (it == blocks_.end()) return Refuse();
    return EraseBlock(it->start, it->end);
}

Bytes FlashTarget::EraseRange(uint32_t first, uint32_t last) {
    auto it = std::find(blocks_.begin(), blocks_.end(), SimBlock{first, last});
    if (it == blocks_.end()) return Refuse();
    return EraseBlock(first, last);
}

Bytes FlashTarget::ProgramBytes(uint32_t address, const uint8_t* data, std::size_t length) {
    if (length == 0 || length > kPageSize || !flash_.Program(address, data, length))
        return Refuse();
    ++state_.pagesWritten;
    return Ack();
}

std::optional<Bytes> FlashTarget::Handle(const Frame& frame) {
    std::lock_guard lock(mutex_);
    return HandleLocked(frame);
}

std::optional<Bytes> FlashTarget::HandleLocked(const Frame& frame) {
    const Bytes& f = frame.bytes;
    auto length = FrameLength(frame.code, frame.Count());
    // The box cuts frames by FrameLength; anything else did not come from it.
    if (!length || f.size() != *length || f.size() < 2) return Refuse();
    if (!state_.connected) return Refuse();
    const uint16_t count = frame.Count();
    if (IsRX12(config_.kind)) {
        if (auto reply = RXConnectReply(frame)) return reply;
    }
    if (config_.kind == TargetKind::RX65x || IsRA(config_.kind)) {
        if (auto reply = HandleAreaTarget(frame)) return reply;
    }

    switch (frame.code) {
        case kSignature:
            return Signature();
        case kRL78BitRate: {
            if (count != 2) return Refuse();
            uint32_t rate = ((f[4] << 8) | f[5]) * 100u;
            if (rate != 115200 && rate != 250000 && rate != 500000 && rate != 1000000)
                return Refuse();
            state_.bitRate = rate;
            return Ack();
        }
        case kRL78Erase:
            // Bytes 4-6: the block's start address (24-bit little-endian); byte 7:
            // option.
            if (count != 3) return Refuse();
            return EraseByAddress(LE24(&f[4]));
        case kRL78Write: {
            // Bytes 4-7: the page within its 1 KB block, 0, then the block's page
            // number (16-bit little-endian): the address is bytes 5-7 read as a 24-bit
            // number plus byte 4 pages.
            if (count != kRL78WriteLength - 4 || f[4] > 3 || f[5] != 0) return Refuse();
            uint32_t address = LE24(&f[5]) + f[4] * static_cast<uint32_t>(kPageSize);
            return ProgramBytes(address, &f[8], kPageSize);
        }
        case kEraseStart:
            if (!state_.programState) return Refuse();
            state_.eraseMode = true;
            return Ack();
        case kWriteStart:
            if (!state_.programState || count != 1 || f[4] != kWriteStartMode) return Refuse();
            state_.writeMode = true;
            return Ack();
        case kRXErase: {
            if (!state_.eraseMode) return Refuse();
            if (count == 1) {
                if (f[4] == 0xFF) {
                    state_.eraseMode = false;
                    return Ack();
                }
                return EraseByNumber(f[4]);
            }
            if (count == 4) {
                uint32_t address = LE32(&f[4]);
                if (address == 0xFFFFFFFF) {
                    state_.eraseMode = false;
                    return Ack();
                }
                return EraseByAddress(address);
            }
            return Refuse();
        }
        case kRX65xErase:
            if (count != 4) return Refuse();
            return EraseByAddress(LE32(&f[4]));
        case kRAErase:
            if (count != 8) return Refuse();
            return EraseRange(LE32(&f[4]), LE32(&f[8]));
        case kRXWrite:
        case kRX65xWrite:
        case kRX65xExtraWrite:
        case kRAWrite: {
            if (HasPreparation() && !state_.writeMode) return Refuse();
            if (count < 4) return Refuse();
            uint32_t address = BE32(&f[4]);
            if (HasPreparation() && count == 4 && address == 0xFFFFFFFF) {
                state_.writeMode = false;
                return Ack();
            }
            return ProgramBytes(address, f.data() + 8, count - 4u);
        }
        default:
            return Refuse();
    }
}

}  // namespace pellox::sim
