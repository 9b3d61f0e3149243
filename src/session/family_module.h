// What one target family speaks, in one place: the connect sequence that brings a target of
// one of its groups into boot mode, the erase frame of a block, the write frame of a page,
// what an Erase and a Write send besides (the exchanges before the first block or page, the
// frame that closes the list), how many blocks an erase frame can name, and what the box's
// Load parameters carry. Each
// family is one module in a file of its own (session/family_*.cpp, with its connect sequence
// beside it in session/connect_*.cpp); the rows of the group table (core/target_groups.h)
// point at them, and nothing outside a module and the table asks which family or group a
// target belongs to. A module tells its own groups apart by the row it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/outcome.h"
#include "link/frames.h"

namespace pellox {

// The data bytes of one page frame (an image page).
inline constexpr uint32_t kPageDataBytes = 256;
// The erase frames that name a block by one byte, whose value 0xFF is the end marker, name
// blocks 0 to 254 only.
inline constexpr uint32_t kOneByteBlockLimit = 0xFF;

class BoxSession;
class ConnectRun;
struct GroupInfo;
struct SessionSettings;

// The block an erase frame names: its number in the session's block table and its first and
// last address.
struct EraseBlock {
    uint16_t number = 0;
    uint32_t start = 0;
    uint32_t end = 0;
};

struct FamilyModule {
    const char* name;
    // Brings the target into boot mode after the supply frame and reads its flash map into
    // the session settings; false once it has failed (run.failure says why).
    bool (*connect)(const GroupInfo& group, ConnectRun& run);
    // How many blocks of the table an erase frame can name.
    uint32_t (*nameableBlocks)(const GroupInfo& group, const SessionSettings& settings);
    // The erase frame of `block` into `frame`; its length.
    int (*eraseFrame)(const GroupInfo& group, const SessionSettings& settings,
                      const EraseBlock& block, uint8_t* frame);
    // The exchanges before an Erase's first block and a Write's first page (RX: the program
    // and erase state, then the erase or write start); nullptr: none.
    Result (*prepareErase)(BoxSession& box);
    Result (*prepareWrite)(BoxSession& box);
    // The frame that closes an Erase's list of blocks, into `frame`; its length (nullptr: the
    // family sends none).
    int (*eraseEndMarker)(const GroupInfo& group, const SessionSettings& settings, uint8_t* frame);
    // The write frame of the 256 bytes at `data`, for page number `page` (its address over
    // 256), into `frame`; its length, 0 when there is none.
    int (*writeFrame)(const GroupInfo& group, const SessionSettings& settings, uint32_t page,
                      const uint8_t* data, uint8_t* frame);
    // The frame that closes a Write's list of pages; its length (nullptr: the family sends
    // none).
    int (*writeEndMarker)(uint8_t* frame);
    // The box's Load parameters carry the external clock and its clock parameters after the
    // bit rate.
    bool loadClockParams;
    // The code flash lies at the top of the address space, above the data flash (RX): the
    // block rows take a block from CodeFlashStart up as a code block and show addresses
    // unpadded, data ones as 0x00...; otherwise (RL78, RA) the code blocks lie below
    // CodeFlashEnd and their addresses are padded to the code flash's width.
    bool codeFlashAtTop;
    // A Load describes a connected target as it stands, without asking the wizard.
    bool loadTakesConnectedSession;
    // The target may ask for an ID code: the command line takes one from the environment.
    bool takesIdCode;
    // The family's command codes with their names (session/family_*.h).
    std::span<const CommandInfo> commands;
};

// The block unit an erase frame carries (RX61x-RX64x, RL78G10): the one Connect read, or 1
// where the target gave none.
uint8_t BlockUnitOf(const SessionSettings& settings);

// The module of a group code; nullptr for a code outside the table.
const FamilyModule* ModuleOf(uint8_t groupCode);

// The command `code` of a target family, as the family's module names it; nullptr for a code
// no family sends. A trace asks it for the names of frames and for the ID code they carry.
const CommandInfo* FamilyCommand(uint8_t code);

// `nameableBlocks` of a family whose erase frame names a block by its addresses: every block
// of the table.
uint32_t EveryBlock(const GroupInfo& group, const SessionSettings& settings);

// The page frame of the RX and RA families: `command` with the page's big-endian address
// and its 256 bytes. A page that overlaps the last area of `areaType` (RA: type 2;
// RX65x-RX72x: type 0x30, written with 0x7E; none: no area is written apart) carries only
// its part inside that area, with `areaCommand`: from the area's start, or the page's start
// when the area began on an earlier page, up to the area's end or the page's end. So an
// area inside one page goes out as one short frame, and an area over several pages goes out
// page by page, each part once, never reading past the image page.
int AreaPageFrame(const SessionSettings& settings, uint32_t page, const uint8_t* data,
                  uint8_t command, std::optional<uint8_t> areaType, uint8_t areaCommand,
                  uint8_t* frame);

}  // namespace pellox
