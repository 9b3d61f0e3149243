// The RA family (RA2, RA4, RA6), whose flash map is a list of areas: a block is erased by its
// 32-bit start and end addresses (0x95), a page written at its big-endian address (0x97),
// shortened to its part inside the extra area. Its connect sequence is in connect_areas.cpp.
#include "session/family_ra.h"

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
    StoreFrameHead(frame, ra_cmd::kEraseBlock, 8);
    PutLE32(frame + 4, block.start);
    PutLE32(frame + 8, block.end);
    return 12;
}

int WriteFrame(const GroupInfo&, const SessionSettings& s, uint32_t page, const uint8_t* data,
               uint8_t* frame) {
    return AreaPageFrame(s, page, data, ra_cmd::kProgramPage, area_type::kRAExtra,
                         ra_cmd::kProgramPage, frame);
}

}  // namespace

extern const FamilyModule kRAFamily{
    .name = "RA",
    .connect = Connect,
    .nameableBlocks = EveryBlock,
    .eraseFrame = EraseFrame,
    .writeFrame = WriteFrame,
    .loadClockParams = false,
    .codeFlashAtTop = false,
    .loadTakesConnectedSession = false,
    .takesIdCode = true,
    .commands = kRACommands,
};

}  // namespace pellox
