// The target groups the program knows, in one table. Whatever differs from group to group
// (family, the names shown and typed, the image layout, the erase and write frames, the
// end marker, the connect sequence and its progress total) is a column here; code asks
// the table instead of comparing group codes. A new group is one row, plus its connect
// sequence when it needs a new one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pellox {

// Target group codes: high digit = family + 1, low digit = position on the group page.
namespace group {
inline constexpr uint8_t kNone = 0x00;
inline constexpr uint8_t kRL78 = 0x10;
inline constexpr uint8_t kRL78G10 = 0x11;  // "RL78G10/R7F80xx"
inline constexpr uint8_t kRX1xx = 0x20;    // "RX1xx-RX2xx"
inline constexpr uint8_t kRX61x = 0x21;    // "RX61x-RX64x"
inline constexpr uint8_t kRX65x = 0x22;    // "RX65x-RX72x"
inline constexpr uint8_t kRA2 = 0x30;
inline constexpr uint8_t kRA4 = 0x31;
inline constexpr uint8_t kRA6 = 0x32;
}  // namespace group

namespace family {
inline constexpr uint8_t kRL78 = 0;
inline constexpr uint8_t kRX = 1;
inline constexpr uint8_t kRA = 2;
}  // namespace family

// How addresses share image pages.
enum class ImageLayout {
    Block,  // whole 1 KB blocks, four page-list entries each
    Flat,   // image byte A holds address A
    Page,   // one image page per 256-byte page that holds data
};

// The shape of one erase frame.
enum class EraseForm {
    RL78,     // 0x61: 24-bit start address, option byte 0x01
    RL78G10,  // 0x61: 24-bit start address, the block unit
    RX1xx,    // 0x12: block number, or a 32-bit start address when the blocks are uniform
    RX61x,    // 0x12: block number and block unit
    RX65x,    // 0x78: 32-bit start address and a closing byte
    RA,       // 0x95: 32-bit start and end addresses
};

// The shape of one write frame.
enum class WriteForm {
    RL78,   // 0x62: page number split into an offset and a 16-bit address, 256 bytes
    RX,     // 0x10: big-endian address, 256 bytes
    RX65x,  // 0x7A, or 0x7E for the part of a page inside the extra data area
    RA,     // 0x97, shortened to the part of a page inside the extra area
};

// Which connect sequence brings a target of the group into boot mode.
enum class ConnectSequence { RL78, RL78G10, RX1xx, RX65x, RA };

struct GroupInfo {
    uint8_t code;
    uint8_t family;
    uint8_t position;     // the radio of the wizard's group page, 0 to 2
    const char* label;    // the name the wizard shows
    const char* cliName;  // the name the command line takes
    ImageLayout layout;
    EraseForm erase;
    WriteForm write;
    // Erase and Write enter the programming state first and end their lists with an
    // end-marker frame.
    bool endMarker;
    ConnectSequence connect;
    uint32_t connectSteps;  // the denominator of the progress bar while it connects
    bool sciOnly;           // the wizard's mode page offers only SCI Mode
    // The wizard ends on the supply page; the mode is FINE and the bit rate 115200.
    bool supplyPageLast;
};

// clang-format off
inline constexpr GroupInfo kTargetGroups[] = {
    // code, family, position, label, command-line name
    //  layout, erase form, write form, end marker
    //  connect sequence, connect steps, SCI only, supply page last
    {group::kRL78,    family::kRL78, 0, "RL78",            "rl78",
     ImageLayout::Block, EraseForm::RL78,    WriteForm::RL78,  false,
     ConnectSequence::RL78,    4,  false, false},
    {group::kRL78G10, family::kRL78, 1, "RL78G10/R7F80xx", "rl78g10",
     ImageLayout::Flat,  EraseForm::RL78G10, WriteForm::RL78,  false,
     ConnectSequence::RL78G10, 4,  false, true},
    {group::kRX1xx,   family::kRX,   0, "RX1xx-RX2xx",     "rx1xx",
     ImageLayout::Page,  EraseForm::RX1xx,   WriteForm::RX,    true,
     ConnectSequence::RX1xx,   14, false, false},
    {group::kRX61x,   family::kRX,   1, "RX61x-RX64x",     "rx61x",
     ImageLayout::Page,  EraseForm::RX61x,   WriteForm::RX,    true,
     ConnectSequence::RX1xx,   14, true,  false},
    {group::kRX65x,   family::kRX,   2, "RX65x-RX72x",     "rx65x",
     ImageLayout::Page,  EraseForm::RX65x,   WriteForm::RX65x, false,
     ConnectSequence::RX65x,   11, false, false},
    {group::kRA2,     family::kRA,   0, "RA2",             "ra2",
     ImageLayout::Page,  EraseForm::RA,      WriteForm::RA,    false,
     ConnectSequence::RA,      6,  true,  false},
    {group::kRA4,     family::kRA,   1, "RA4",             "ra4",
     ImageLayout::Page,  EraseForm::RA,      WriteForm::RA,    false,
     ConnectSequence::RA,      6,  true,  false},
    {group::kRA6,     family::kRA,   2, "RA6",             "ra6",
     ImageLayout::Page,  EraseForm::RA,      WriteForm::RA,    false,
     ConnectSequence::RA,      6,  true,  false},
};
// clang-format on

// The type line that opens the description of a connected RA target, by group. The RA4
// line has two blanks before "Series"; a group of the family not listed takes the RA6 line.
struct GroupTypeLine {
    uint8_t code;
    const char* line;
};
inline constexpr GroupTypeLine kRATypeLines[] = {
    {group::kRA2, "MCU Type: RA2 Series"},
    {group::kRA4, "MCU Type: RA4  Series"},
    {group::kRA6, "MCU Type: RA6 Series"},
};

inline constexpr std::span<const GroupInfo> TargetGroups() {
    return kTargetGroups;
}

// The row of a group code; nullptr for a code outside the table.
const GroupInfo* FindGroup(uint8_t code);
// The row whose command-line name is `name` (any case); nullptr when none is.
const GroupInfo* FindGroupByName(std::string_view name);
// The group at `position` on the group page of `family`; nullptr when there is none.
const GroupInfo* GroupAt(uint8_t family, uint8_t position);

// The RA type line of a group code (kRATypeLines).
const char* RATypeLine(uint8_t code);
// Label of a group code as the wizard shows it; empty for an unknown code.
std::string GroupLabel(uint8_t code);
// Family of a group code; 0xFF for codes outside the table.
uint8_t FamilyOfGroup(uint8_t code);
// True for the groups whose Erase and Write end with an end-marker frame.
bool GroupHasEndMarker(uint8_t code);
// The image layout of a group; codes outside the table lay the image out in pages.
ImageLayout LayoutForGroup(uint8_t code);

}  // namespace pellox
