// The target groups the program knows, in one table. Whatever differs from group to group
// (family, the names shown and typed, the image layout, the family's module with its connect
// sequence and frames, the end marker, the connect progress total) is a column here; code
// asks the table, or the module a row points at, instead of comparing group codes. A new
// group is one row, plus a module file when it speaks as no family known yet.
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

// The families as the wizard offers them on its first page (the radio at `code`), with what
// its later pages ask of a target of the family.
struct FamilyInfo {
    uint8_t code;
    const char* label;  // the radio's text, and the name in the command line's refusals
    // The wizard ends on the ID code page (with the "Forget the ID code" box); otherwise
    // on the bit-rate page.
    bool idCode;
    // The ID code page also asks for the external clock.
    bool externalClock;
    // The supply page preselects 3 V (otherwise 5 V).
    bool threeVolts;
    // Going back to the group page always returns to the family's first group.
    bool backToFirstGroup;
};

inline constexpr FamilyInfo kTargetFamilies[] = {
    // code, label, ID code, external clock, 3 V, back to the first group
    {family::kRL78, "RL78", false, false, false, true},
    {family::kRX, "RX", true, true, true, false},
    {family::kRA, "RA", true, false, true, false},
};

// The row of a family code; nullptr for a code outside the table.
const FamilyInfo* FindFamily(uint8_t code);

// How addresses share image pages.
enum class ImageLayout {
    Block,  // whole 1 KB blocks, four page-list entries each
    Flat,   // image byte A holds address A
    Page,   // one image page per 256-byte page that holds data
};

// What a family speaks (its connect sequence, erase and write frames, block naming): one
// module per family, defined above this layer (session/family_module.h and the files
// session/family_*.cpp). The rows below point at them.
struct FamilyModule;
extern const FamilyModule kRL78Family;   // RL78, RL78G10
extern const FamilyModule kRXFamily;     // RX1xx-RX2xx, RX61x-RX64x
extern const FamilyModule kRX65xFamily;  // RX65x-RX72x
extern const FamilyModule kRAFamily;     // RA2, RA4, RA6

struct GroupInfo {
    uint8_t code;
    uint8_t family;
    uint8_t position;     // the radio of the wizard's group page, 0 to 2
    const char* label;    // the name the wizard shows
    const char* cliName;  // the name the command line takes
    ImageLayout layout;
    const FamilyModule* module;
    uint32_t connectSteps;  // the denominator of the progress bar while it connects
    bool sciOnly;           // the wizard's mode page offers only SCI Mode
    // The wizard ends on the supply page; the mode is FINE and the bit rate 115200.
    bool supplyPageLast;
};

// clang-format off
inline constexpr GroupInfo kTargetGroups[] = {
    // code, family, position, label, command-line name
    //  layout, module, connect steps, SCI only, supply page last
    {group::kRL78,    family::kRL78, 0, "RL78",            "rl78",
     ImageLayout::Block, &kRL78Family,  4,  false, false},
    {group::kRL78G10, family::kRL78, 1, "RL78G10/R7F80xx", "rl78g10",
     ImageLayout::Flat,  &kRL78Family,  4,  false, true},
    {group::kRX1xx,   family::kRX,   0, "RX1xx-RX2xx",     "rx1xx",
     ImageLayout::Page,  &kRXFamily,    14, false, false},
    {group::kRX61x,   family::kRX,   1, "RX61x-RX64x",     "rx61x",
     ImageLayout::Page,  &kRXFamily,    14, true,  false},
    {group::kRX65x,   family::kRX,   2, "RX65x-RX72x",     "rx65x",
     ImageLayout::Page,  &kRX65xFamily, 11, false, false},
    {group::kRA2,     family::kRA,   0, "RA2",             "ra2",
     ImageLayout::Page,  &kRAFamily,    6,  true,  false},
    {group::kRA4,     family::kRA,   1, "RA4",             "ra4",
     ImageLayout::Page,  &kRAFamily,    6,  true,  false},
    {group::kRA6,     family::kRA,   2, "RA6",             "ra6",
     ImageLayout::Page,  &kRAFamily,    6,  true,  false},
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
// The image layout of a group; codes outside the table lay the image out in pages.
ImageLayout LayoutForGroup(uint8_t code);

}  // namespace pellox
