// The RL78 family: the RL78 group and the RL78G10 group. Both erase a block by its 24-bit
// start address (0x61) and write a page by its number, split into an offset and a 16-bit
// address (0x62); their connect sequences are in connect_rl78.cpp.
#include "session/family_rl78.h"

#include <cstring>

#include "core/target_groups.h"
#include "link/frames.h"
#include "session/connect_rl78.h"
#include "session/family_module.h"
#include "session/session_settings.h"

namespace pellox {

namespace {

constexpr uint8_t kRL78EraseOption = 0x01;
constexpr uint16_t kRL78WriteCount = 0x0104;  // 4 address bytes + 256 data bytes
constexpr int kRL78WriteFrame = 264;

bool IsG10(const GroupInfo& group) {
    return group.code == group::kRL78G10;
}

bool Connect(const GroupInfo& group, ConnectRun& run) {
    return IsG10(group) ? RunRL78G10Sequence(run) : RunRL78Sequence(run);
}

int EraseFrame(const GroupInfo& group, const SessionSettings& s, const EraseBlock& block,
               uint8_t* frame) {
    // RL78G10 frames carry the block's start address like RL78 ones, so that each frame
    // names the block chosen (block 0 gives 00 00 00 as before); the last byte is the block
    // unit (1) instead of the fixed option byte.
    StoreFrameHead(frame, rl78_cmd::kEraseBlock, 3);
    frame[4] = static_cast<uint8_t>(block.start);
    frame[5] = static_cast<uint8_t>(block.start >> 8);
    frame[6] = static_cast<uint8_t>(block.start >> 16);
    frame[7] = IsG10(group) ? BlockUnitOf(s) : kRL78EraseOption;
    return 8;
}

int WriteFrame(const GroupInfo&, const SessionSettings&, uint32_t page, const uint8_t* data,
               uint8_t* frame) {
    StoreFrameHead(frame, rl78_cmd::kProgramPage, kRL78WriteCount);
    frame[4] = static_cast<uint8_t>(page % 4);
    frame[5] = 0x00;
    PutLE16(frame + 6, static_cast<uint16_t>(page & ~3u));
    std::memcpy(frame + 8, data, kPageDataBytes);
    return kRL78WriteFrame;
}

}  // namespace

extern const FamilyModule kRL78Family{
    .name = "RL78",
    .connect = Connect,
    .nameableBlocks = EveryBlock,
    .eraseFrame = EraseFrame,
    .writeFrame = WriteFrame,
    .loadClockParams = false,
    .codeFlashAtTop = false,
    .loadTakesConnectedSession = true,
    .takesIdCode = false,
    .commands = kRL78Commands,
};

}  // namespace pellox
