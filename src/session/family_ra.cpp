// The RA family (RA2, RA4, RA6), whose flash map is a list of areas: a block is erased by its
// 32-bit start and end addresses (0x95), a page written at its big-endian address (0x97),
// shortened to its part inside the extra area. Its connect sequence is in connect_areas.cpp.
#include "core/target_groups.h"
#include "link/frames.h"
#include "session/connect_areas.h"
#include "session/family_module.h"
#include "session/session_settings.h"

namespace pellox {

namespace {

bool Connect(const GroupInfo&, ConnectRun& run) {
    return RunRASequence(run);
}

int EraseFrame(const GroupInfo&, const SessionSettings&, const EraseBlock& block, uint8_t* frame) {
    if (!block.inTable) return 0;  // no end marker
    StoreFrameHead(frame, cmd::kRAEraseBlock, 8);
    PutLE32(frame + 4, block.start);
    PutLE32(frame + 8, block.end);
    return 12;
}

int WriteFrame(const GroupInfo&, const SessionSettings& s, uint32_t page, const uint8_t* data,
               uint8_t* frame) {
    return AreaPageFrame(s, page, data, cmd::kRAProgramPage, area_type::kRAExtra,
                         cmd::kRAProgramPage, frame);
}

}  // namespace

extern const FamilyModule kRAFamily{
    .name = "RA",
    .connect = Connect,
    .nameableBlocks = EveryBlock,
    .eraseFrame = EraseFrame,
    .writeFrame = WriteFrame,
    .writeEndMarker = nullptr,
    .loadClockParams = false,
    .codeFlashAtTop = false,
    .loadTakesConnectedSession = false,
    .takesIdCode = true,
};

}  // namespace pellox
