// The RX65x-RX72x group, whose flash map is a list of areas: a block is erased by its 32-bit
// start address (0x78), a page written at its big-endian address (0x7A), and the part of a
// page inside the extra data area with its own short frame (0x7E). Its connect sequence is
// in connect_areas.cpp.
#include "session/family_rx65x.h"

#include "core/target_groups.h"
#include "link/frames.h"
#include "session/connect_areas.h"
#include "session/family_module.h"
#include "session/session_settings.h"

namespace pellox {

namespace {

// Byte 8 of the erase frame, which the 16-bit count does not cover. The frame is 9 bytes
// long; this byte is sent as a defined value, never whatever the frame buffer held before.
constexpr uint8_t kEraseFrameTail = 0x00;

bool Connect(const GroupInfo&, ConnectRun& run) {
    return RunRX65xSequence(run);
}

int EraseFrame(const GroupInfo&, const SessionSettings&, const EraseBlock& block, uint8_t* frame) {
    StoreFrameHead(frame, rx65x_cmd::kEraseBlock, 4);
    PutLE32(frame + 4, block.start);
    frame[8] = kEraseFrameTail;
    return 9;
}

int WriteFrame(const GroupInfo&, const SessionSettings& s, uint32_t page, const uint8_t* data,
               uint8_t* frame) {
    return AreaPageFrame(s, page, data, rx65x_cmd::kProgramPage, area_type::kRX65xExtra,
                         rx65x_cmd::kDataAreaPage, frame);
}

}  // namespace

extern const FamilyModule kRX65xFamily{
    .name = "RX65x",
    .connect = Connect,
    .nameableBlocks = EveryBlock,
    .eraseFrame = EraseFrame,
    .writeFrame = WriteFrame,
    .loadClockParams = false,
    .codeFlashAtTop = true,
    .loadTakesConnectedSession = false,
    .takesIdCode = true,
    .commands = kRX65xCommands,
};

}  // namespace pellox
