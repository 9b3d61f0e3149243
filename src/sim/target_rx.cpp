// The RX1xx-RX2xx and RX61x-RX64x family. Connect runs the inquiries (0x02 to 0x0C, 0x40 and
// 0x41) and the program and erase state (0x0D, with an ID code check, 0x0E, when the target
// asks for one), answered from the device records, the areas and the block table of the
// description. Erase (0x12, after 0x11) names a block by its number or its address; write
// (0x10, after 0x0F) carries a big-endian address; both end with a marker of all ones.
#include <algorithm>
#include <string>

#include "sim/target_family.h"
#include "sim/target_options.h"

namespace pellox::sim {

namespace {

// Many of these codes also serve as the status of the reply to their frame, and as the key under
// which the description may hold a canned reply (rxReplies) or spare bytes (spareReplyBytes).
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
constexpr uint8_t kWrite = 0x10;
constexpr uint8_t kEraseStart = 0x11;
constexpr uint8_t kErase = 0x12;

constexpr uint8_t kWriteStartMode = 0x43;             // byte 4 of AA 0F 01 00 43
constexpr uint8_t kUniformMark = 0xDD;                // byte 4 of the uniform 0x0B reply
constexpr uint8_t kSpareByte = 0x5A;                  // what spare reply bytes hold
constexpr uint8_t kIdCodeAsked = 0x16;                // byte 4 of the 0x0D reply
constexpr uint8_t kClockModeBytes[2] = {0x00, 0x50};  // bytes 4-5 of the clock mode frame
// The frame has the CountedPlusOne form, so a count of 7 brings eight bytes: two of rate and six
// of clocks, bytes 4 to 11.
constexpr uint16_t kBitRateCount = 7;                 // the rate, then six bytes of clocks
constexpr uint8_t kEraseEndByNumber = 0xFF;
constexpr uint32_t kEndMarker = 0xFFFFFFFF;  // the address that ends erase or write

constexpr FrameRule kFrames[] = {
    {kDeviceInquiry, FrameForm::Short},
    {kClockModeInquiry, FrameForm::Short},
    {kMultiplierInquiry, FrameForm::Short},
    {kFrequencyInquiry, FrameForm::Short},
    {kUserBootAreaInquiry, FrameForm::Short},
    {kUserAreaInquiry, FrameForm::Short},
    {kBlockInquiry, FrameForm::Short},
    {kProgrammingUnitInquiry, FrameForm::Short},
    {kDataAreaAvailability, FrameForm::Short},
    {kDataAreaInquiry, FrameForm::Short},
    {kProgramEraseState, FrameForm::Short},
    {kEraseStart, FrameForm::Short},
    {kDeviceSelect, FrameForm::Counted},
    {kIdCodeCheck, FrameForm::Counted},
    {kWriteStart, FrameForm::Counted},
    {kWrite, FrameForm::Counted},
    {kErase, FrameForm::Counted},
    {kClockModeSelect, FrameForm::CountedPlusOne},  // one byte more than the count says
    {kNewBitRate, FrameForm::CountedPlusOne},
};

// A variable reply: status, count, data, and one closing byte (the two's complement of the
// sum of the bytes after the mark).
Bytes VariableReply(uint8_t status, const Bytes& data) {
    Bytes reply = MakeReply(status, data);
    uint8_t sum = 0;
    // The sum starts at index 1 to leave out the mark. With the closing byte added, the bytes
    // after the mark sum to 0 modulo 256: a sum of 0x3C closes with 0xC4, and a sum of 0 closes
    // with 0.
    for (std::size_t i = 1; i < reply.size(); ++i) sum = static_cast<uint8_t>(sum + reply[i]);
    reply.push_back(static_cast<uint8_t>(0x100 - sum));
    return reply;
}

// A device record: the 4-byte device code and the series name.
Bytes DeviceRecord(const Bytes& code, const std::string& name) {
    // The record holds no length of its own; DeviceList puts the length byte in front of it.
    Bytes record = code;
    record.insert(record.end(), name.begin(), name.end());
    return record;
}

// Progress is kept in state_: 0x0D, or 0x0E when an ID code is asked for, sets programState; 0x11
// and 0x0F then open erase mode and write mode. An end marker closes its own mode but leaves
// programState set, so another erase or write can start without repeating the connect steps.
class RXTarget final : public TargetFamily {
public:
    // `eraseCarriesUnit`: an erase frame by block number carries the block unit after the
    // number (RX61x-RX64x).
    RXTarget(TargetConfig config, bool eraseCarriesUnit)
        : TargetFamily(std::move(config)), eraseCarriesUnit_(eraseCarriesUnit) {
        AddAreaFlash();
        // No blocks are derived here, unlike in the other families: the description already
        // carries its table in config.blocks.
        SetBlocks({});
    }

private:
    std::optional<std::size_t> Length(uint8_t code, uint16_t count) const override {
        // By number, such a frame is 4 + 1 + 1 = 6 bytes long, the closing 0xFF frame included.
        // The unit byte must be counted here or it would be left over after the frame; Erase does
        // not read it. The address form, count 4, goes by the table.
        if (code == kErase && count == 1 && eraseCarriesUnit_) return 4 + count + 1;
        return LengthByRules(kFrames, code, count);
    }

    // The end marker programs nothing.
    std::optional<uint8_t> IdCodeFrameCode() const override { return kIdCodeCheck; }
    bool ProgramsPage(const Frame& frame) const override {
        // The count covers the 4-byte address, so only a larger one brings data to program.
        return frame.code == kWrite && frame.Count() > 4;
    }

    Bytes Serve(const Frame& frame) override {
        switch (frame.code) {
            case kEraseStart:
                if (!state_.programState) return Refuse();
                state_.eraseMode = true;
                return Ack();
            case kWriteStart:
                if (!state_.programState || frame.Count() != 1 || frame.bytes[4] != kWriteStartMode)
                    return Refuse();
                state_.writeMode = true;
                return Ack();
            case kErase:
                return Erase(frame);
            case kWrite:
                if (!state_.writeMode) return Refuse();
                // The marker is recognised only in a frame that holds nothing but the address;
                // with data behind it, the frame goes on to ProgramAddressed.
                if (frame.Count() == 4 && BE32(&frame.bytes[4]) == kEndMarker) {
                    state_.writeMode = false;
                    return Ack();
                }
                return ProgramAddressed(frame);
            default:
                break;
        }
        // A canned reply replaces the answer of ConnectReply together with its effects on state_:
        // one given for 0x0D, for example, would leave programState unset. The erase and write
        // codes have returned above and never reach this table.
        if (auto it = config_.rxReplies.find(frame.code); it != config_.rxReplies.end())
            return it->second;
        return ConnectReply(frame);
    }

    Bytes Erase(const Frame& frame) {
        const Bytes& f = frame.bytes;
        if (!state_.eraseMode) return Refuse();
        // The count tells the two forms apart: 1 for a block number, 4 for an address. As 0xFF
        // ends the erase, block 255 cannot be named by number.
        if (frame.Count() == 1) {
            if (f[4] == kEraseEndByNumber) {
                state_.eraseMode = false;
                return Ack();
            }
            return EraseByNumber(f[4]);
        }
        if (frame.Count() == 4) {
            // Little-endian here, while the write frame's address is big-endian. The end marker
            // reads the same in both orders.
            const uint32_t address = LE32(&f[4]);
            if (address == kEndMarker) {
                state_.eraseMode = false;
                return Ack();
            }
            return EraseByAddress(address);
        }
        return Refuse();
    }

    bool HasDataArea() const {
        return std::any_of(config_.areas.begin(), config_.areas.end(),
                           [](const SimArea& a) { return a.type == sim_area::kRXData; });
    }

    Bytes ConnectReply(const Frame& frame) {
        const Bytes& f = frame.bytes;
        const uint16_t count = frame.Count();
        switch (frame.code) {
            case kDeviceInquiry:
                return DeviceList();
            case kDeviceSelect: {
                // The host sends back a record as DeviceList offered it, without the length byte.
                // It must match the accepted record in full, so a difference in one byte or in
                // length is refused.
                const Bytes record(f.begin() + 4, f.end());
                const int accepted = config_.rxAcceptedDevice;
                // The sign is tested before the cast, and the range before the element is read, so
                // a negative or too large index refuses every selection.
                if (accepted >= 0 &&
                    static_cast<std::size_t>(accepted) < config_.rxDevices.size() &&
                    record == config_.rxDevices[static_cast<std::size_t>(accepted)]) {
                    state_.selectedDevice = accepted;
                    return Ack();
                }
                return Refuse();
            }
            case kClockModeInquiry:
                return MakeReply(kClockModeInquiry, {0x01, 0x00});
            case kClockModeSelect:
                // The count says 1 but two bytes follow, hence the check of both f[4] and f[5].
                if (count != 1 || f[4] != kClockModeBytes[0] || f[5] != kClockModeBytes[1])
                    return Refuse();
                return Ack();
            case kMultiplierInquiry:
                return MakeReply(kStatusAccepted, {0x02, 0x04, 0x01, 0x02, 0x04, 0x08});
            case kFrequencyInquiry:
                return MakeReply(kFrequencyInquiry,
                                 {0x02, 0x00, 0x64, 0x0C, 0x80, 0x00, 0x64, 0x06, 0x40, 0x00});
            case kUserBootAreaInquiry:
                return MakeReply(kUserBootAreaInquiry,
                                 {0x01, 0xFF, 0x7F, 0xC0, 0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0x00});
            case kUserAreaInquiry:
                return AreaList(kUserAreaInquiry, false);
            case kDataAreaAvailability:
                return MakeReply(kDataAreaAvailability,
                                 {static_cast<uint8_t>(HasDataArea() ? 1 : 0), 0x00});
            case kDataAreaInquiry:
                // The same test answers 0x40, so a target that reports no data area there also
                // refuses to list one here.
                if (!HasDataArea()) return Refuse();
                return AreaList(kDataAreaInquiry, true);
            case kBlockInquiry:
                return BlockList();
            case kProgrammingUnitInquiry:
                return MakeReply(kProgrammingUnitInquiry, {0x01, 0x01, 0x00});
            case kNewBitRate: {
                if (count != kBitRateCount) return Refuse();
                // The rate comes big-endian in units of 100 bit/s: 0x04 0x80 is 1152, which gives
                // 115200.
                const uint32_t rate = ((f[4] << 8) | f[5]) * 100u;
                if (!IsTargetBitRate(rate, false)) return Refuse();
                state_.rxBitRate = rate;
                // The length rule makes the frame 12 bytes long for this count, so bytes 6 to 11
                // are present. Rate and clocks are stored only once both checks have passed.
                std::copy(f.begin() + 6, f.begin() + 12, state_.rxBitRateTail.begin());
                return Ack();
            }
            case kProgramEraseState: {
                Bytes reply = Ack();
                // With an ID code set, the reply asks for it and programState stays as it was;
                // erase and write starts are refused until 0x0E brings the right code.
                if (config_.rxIdCode) {
                    reply[4] = kIdCodeAsked;
                } else {
                    state_.programState = true;
                }
                return reply;
            }
            case kIdCodeCheck:
                // Set before the check, so a wrong code counts as offered too.
                state_.idCodeOffered = true;
                if (!config_.rxIdCode || !CarriesIdCode(frame, *config_.rxIdCode)) return Refuse();
                state_.programState = true;
                return MakeReply(config_.rxIdAcceptStatus, {0x00, 0x00});
            default:
                return Refuse();
        }
    }

    // A variable reply with the spare bytes the description gives for its code after the
    // data.
    Bytes Variable(uint8_t status, Bytes data) const {
        // The spare bytes join the data before the reply is built, so the closing byte covers them
        // as well.
        if (auto it = config_.spareReplyBytes.find(status); it != config_.spareReplyBytes.end())
            data.insert(data.end(), it->second, kSpareByte);
        return VariableReply(status, data);
    }

    Bytes DeviceList() const {
        // The number of records and the length of each take one byte, so neither may exceed 255.
        // The default RX1xx list is 0x01, 0x0C, then the 4-byte code and the 8 characters of the
        // name.
        Bytes data{static_cast<uint8_t>(config_.rxDevices.size())};
        for (const Bytes& record : config_.rxDevices) {
            data.push_back(static_cast<uint8_t>(record.size()));
            data.insert(data.end(), record.begin(), record.end());
        }
        return Variable(kDeviceInquiry, data);
    }

    Bytes AreaList(uint8_t status, bool data) const {
        Bytes body{0};
        for (const SimArea& a : config_.areas) {
            // Every area that is not a data area counts as a user area, whatever its type.
            if ((a.type == sim_area::kRXData) != data) continue;
            // Leaves a list with a count of 0 and no addresses.
            if (!data && config_.rxNoUserAreas) break;
            ++body[0];
            PutBE(body, a.start);
            PutBE(body, a.end);
            // Only the first data area is listed, even if the description holds more.
            if (data) break;
        }
        // Replaces just the count, which is byte 4 of the reply; the addresses already added stay
        // as they are.
        if (data && config_.rxDataAreaByte4) body[0] = *config_.rxDataAreaByte4;
        return Variable(status, body);
    }

    Bytes BlockList() const {
        Bytes body;
        if (config_.rxUniform) {
            const SimUniformBlocks& u = *config_.rxUniform;
            body.push_back(kUniformMark);
            // Each size and count pair follows a zero word, so the uniform form is 1 + 6 * 4 = 25
            // bytes of data. The RX1xx defaults give 0, 0x800, 128, 0, 0x400, 8.
            for (uint32_t v : {0u, u.codeSize, u.codeCount, 0u, u.dataSize, u.dataCount})
                PutBE(body, v);
        } else {
            // The listed form takes 1 + 8 bytes per block: the 48 default blocks of an RX61x make
            // 385 bytes with a first byte of 0x30.
            body.push_back(static_cast<uint8_t>(config_.blocks.size()));
            for (const SimBlock& b : config_.blocks) {
                PutBE(body, b.start);
                PutBE(body, b.end);
            }
        }
        return Variable(kBlockInquiry, body);
    }

    bool eraseCarriesUnit_;
};

// The uniform description of the code and data areas of an RX target, from their block
// sizes.
SimUniformBlocks UniformOfAreas(const std::vector<SimArea>& areas) {
    SimUniformBlocks u;
    for (const SimArea& a : areas) {
        if (a.blockSize == 0) continue;
        // Computed in 64 bits so that an area spanning the whole address space does not wrap to a
        // length of 0. The RX61x code area gives 0x80000 / 0x4000 = 32.
        const uint32_t n = static_cast<uint32_t>((uint64_t{a.end} - a.start + 1) / a.blockSize);
        if (a.type == sim_area::kRXData) {
            u.dataSize = a.blockSize;
            u.dataCount = n;
        } else {
            u.codeSize = a.blockSize;
            // Code areas add up their counts, while the size is that of the last one; the pair
            // describes them all only if they share a block size.
            u.codeCount += n;
        }
    }
    return u;
}

}  // namespace

void DescribeRX1xx(TargetConfig& c) {
    // Uniform block description.
    c.areas = {{sim_area::kCode, 0xFFFC0000, 0xFFFFFFFF, 0x800},
               {sim_area::kRXData, 0x00100000, 0x00101FFF, 0x400}};
    // These figures must agree with the areas above: 0x40000 / 0x800 = 128 code blocks and 0x2000
    // / 0x400 = 8 data blocks.
    c.rxUniform = SimUniformBlocks{0x800, 128, 0x400, 8};
    // Filled although the kind reports uniform blocks, because BlockList falls back on this table
    // when the options ask for the listed form.
    c.blocks = UniformBlocks(0xFFFFFFFF, 0x800, 128, 0x00100000, 0x400, 8);
    c.rxDevices = {DeviceRecord({0x35, 0x31, 0x31, 0x30}, "RX130SIM")};
    c.deviceName.clear();
}

void DescribeRX61x(TargetConfig& c) {
    // Listed block description, in the same order as a uniform one would give.
    c.areas = {{sim_area::kCode, 0xFFF80000, 0xFFFFFFFF, 0x4000},
               {sim_area::kRXData, 0x00100000, 0x00107FFF, 0x800}};
    c.blocks = UniformBlocks(0xFFFFFFFF, 0x4000, 32, 0x00100000, 0x800, 16);
    c.rxDevices = {DeviceRecord({0x35, 0x36, 0x31, 0x30}, "RX631SIM")};
    c.deviceName.clear();
}

// Both kinds run the same class; the flag changes only the length of an erase frame by number, and
// the other differences come from the description.
std::unique_ptr<TargetFamily> MakeRX1xx(TargetConfig config) {
    return std::make_unique<RXTarget>(std::move(config), false);
}
std::unique_ptr<TargetFamily> MakeRX61x(TargetConfig config) {
    return std::make_unique<RXTarget>(std::move(config), true);
}

void DropRXDataArea(TargetConfig& config) {
    for (auto a = config.areas.begin(); a != config.areas.end();) {
        if (a->type != sim_area::kRXData) {
            ++a;
            continue;
        }
        // Copied because erasing the element ends its life, and its bounds are still needed to
        // remove the blocks that lie wholly inside it.
        const SimArea data = *a;
        a = config.areas.erase(a);
        std::erase_if(config.blocks, [&data](const SimBlock& b) {
            return b.start >= data.start && b.end <= data.end;
        });
    }
}

bool CheckRXOptions(const SimTargetOptions& t, TargetKind kind, std::string& error) {
    // The optional is tested for being given, not for its value, so asking for listed blocks
    // counts too.
    const bool rxGiven = t.rxUniformBlocks || t.noDataArea || t.refusedDeviceFirst;
    if (rxGiven && FamilyOf(kind) != Family::RX) {
        error =
            "--rx-blocks, --no-data-area and --refused-device-first describe rx1xx and rx61x "
            "targets";
        return false;
    }
    return true;
}

void ApplyRXOptions(const SimTargetOptions& options, TargetConfig& config) {
    if (options.rxUniformBlocks) {
        // Without a uniform description BlockList lists the blocks, so a value of false needs
        // nothing more. When the option is not given, the kind's default stays.
        config.rxUniform.reset();
        if (*options.rxUniformBlocks) config.rxUniform = UniformOfAreas(config.areas);
    }
    if (options.noDataArea) DropRXDataArea(config);
    // The area families take the same option, so it is passed over for them here and not treated
    // as an error.
    if (options.idCode && FamilyOf(config.kind) == Family::RX) config.rxIdCode = options.idCode;
    if (options.refusedDeviceFirst && !config.rxDevices.empty()) {
        Bytes refused = config.rxDevices.front();
        // The offered record keeps its length and differs in its last character, as in RX130SI?,
        // so it cannot match the accepted one.
        refused.back() = '?';
        config.rxDevices.insert(config.rxDevices.begin(), refused);
        // The insertion moved the real record from index 0 to 1, and the accepted index has to
        // follow it.
        config.rxAcceptedDevice = 1;
    }
}

// Lists c code blocks of s bytes from codeEnd downward, then e data blocks of d bytes from
// dataStart upward. With codeEnd 0xFFFFFFFF and s 0x800 the first block is 0xFFFFF800 to
// 0xFFFFFFFF and the second ends at 0xFFFFF7FF. A size s of 0 gives no code blocks.
std::vector<SimBlock> UniformBlocks(uint32_t codeEnd, uint32_t s, uint32_t c, uint32_t dataStart,
                                    uint32_t d, uint32_t e) {
    std::vector<SimBlock> blocks;
    for (uint64_t j = 0; j < c && s != 0 && blocks.size() < kMaxSimBlocks; ++j) {
        // Signed and 64-bit because the end can drop below 0. With codeEnd 0xFFF and s 0x800 the
        // second block is 0 to 0x7FF; the third end would be -1, and the test below stops there.
        int64_t end = static_cast<int64_t>(codeEnd) - static_cast<int64_t>(s * j);
        if (end + 1 < static_cast<int64_t>(s)) break;
        blocks.push_back({static_cast<uint32_t>(end + 1 - s), static_cast<uint32_t>(end)});
    }
    // A dataStart of 0 means no data blocks. The code blocks come first, so they use up the
    // kMaxSimBlocks limit before these.
    for (uint64_t j = 0; j < e && dataStart != 0 && blocks.size() < kMaxSimBlocks; ++j) {
        uint64_t start = dataStart + d * j;
        blocks.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(start + d - 1)});
    }
    return blocks;
}

}  // namespace pellox::sim
