// The RX family of the older boot protocol: the RX1xx-RX2xx and RX61x-RX64x groups. Their
// erase frame (0x12) names a block by one byte (0xFF: the end marker), or, for RX1xx-RX2xx
// targets that describe their blocks as uniform, by its 32-bit start address; a page is
// written whole (0x10) at its big-endian address. Their connect sequence is in
// connect_rx.cpp; the Load parameters carry the clock.
#include "core/target_groups.h"
#include "link/frames.h"
#include "session/connect_rx.h"
#include "session/family_module.h"
#include "session/session_settings.h"

namespace pellox {

namespace {

constexpr uint8_t kBlockNumberEndMarker = 0xFF;
constexpr uint32_t kAddressEndMarker = 0xFFFFFFFF;

bool IsRX61x(const GroupInfo& group) {
    return group.code == group::kRX61x;
}

bool Connect(const GroupInfo&, ConnectRun& run) {
    return RunRXSequence(run);
}

uint32_t NameableBlocks(const GroupInfo& group, const SessionSettings& s) {
    const bool byNumber = IsRX61x(group) || s.RXBlockInfoForm != kRXBlockInfoUniform;
    return byNumber ? kOneByteBlockLimit : kMaxBlocks;
}

int EraseFrame(const GroupInfo& group, const SessionSettings& s, const EraseBlock& block,
               uint8_t* frame) {
    const uint8_t number =
        block.endMarker ? kBlockNumberEndMarker : static_cast<uint8_t>(block.number);
    if (IsRX61x(group)) {
        StoreFrameHead(frame, cmd::kRXEraseBlock, 1);
        frame[4] = number;
        frame[5] = s.BlockUnit;
        return 6;
    }
    if (s.RXBlockInfoForm == kRXBlockInfoUniform) {
        StoreFrameHead(frame, cmd::kRXEraseBlock, 4);
        PutLE32(frame + 4, block.endMarker ? kAddressEndMarker : block.start);
        return 8;
    }
    StoreFrameHead(frame, cmd::kRXEraseBlock, 1);
    frame[4] = number;
    return 5;
}

int WriteFrame(const GroupInfo&, const SessionSettings& s, uint32_t page, const uint8_t* data,
               uint8_t* frame) {
    return AreaPageFrame(s, page, data, cmd::kRXProgramPage, std::nullopt, 0, frame);
}

// The end of a Write's list of pages: the page frame with the address FFFFFFFF and no data.
int WriteEndMarker(uint8_t* frame) {
    StoreFrameHead(frame, cmd::kRXProgramPage, 4);
    PutBE32(frame + 4, kAddressEndMarker);
    return 8;
}

}  // namespace

extern const FamilyModule kRXFamily{
    .name = "RX",
    .connect = Connect,
    .nameableBlocks = NameableBlocks,
    .eraseFrame = EraseFrame,
    .writeFrame = WriteFrame,
    .writeEndMarker = WriteEndMarker,
    .loadClockParams = true,
    .codeFlashAtTop = true,
    .loadTakesConnectedSession = false,
    .takesIdCode = true,
};

}  // namespace pellox
