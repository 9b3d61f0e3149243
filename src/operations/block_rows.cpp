/*
 * Turns a target's block table into the rows of a block list and checks a selection of blocks
 * before an erase. Each row holds a name, an address range and a size, and its index is the block
 * number, which lets the check look up a block's displayed name. Where the target family puts its
 * code flash decides how code and data blocks are told apart.
 */
#include "operations/block_rows.h"

#include <algorithm>
#include <cstdio>

#include "core/messages.h"
#include "operations/erase.h"
#include "session/family_module.h"
#include "session/session_settings.h"

namespace pellox {

namespace {

std::string Hex(uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(value));
    return digits;
}

}  // namespace

// Chooses leading zeros by the size of the code flash, so that addresses line up. With an end
// above 0x10000, 0x800 gets "00" and reads 0x00800; with an end of 0x8000 it gets "0" and reads
// 0x0800.
const char* CodeRowZeroPrefix(uint32_t codeFlashEnd, uint32_t address) {
    if (codeFlashEnd > 0x10000) {
        if (address < 0x100) return "0000";
        if (address < 0x1000) return "00";
        if (address < 0x10000) return "0";
        return "";
    }
    if (codeFlashEnd > 0x1000) {
        if (address < 0x100) return "000";
        if (address < 0x1000) return "0";
        return "";
    }
    return address < 0x100 ? "00" : "";
}

// A larger unit is used only when it divides the size exactly: 2048 gives "2 KB", but 1536 stays
// "1536 bytes".
std::string BlockSizeText(uint64_t bytes) {
    constexpr uint64_t kKilobyte = 1024;
    constexpr uint64_t kMegabyte = 1024 * kKilobyte;
    if (bytes >= kMegabyte && bytes % kMegabyte == 0) {
        return std::to_string(bytes / kMegabyte) + " MB";
    }
    if (bytes >= kKilobyte && bytes % kKilobyte == 0) {
        return std::to_string(bytes / kKilobyte) + " KB";
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::vector<BlockRow> BuildBlockRows(const SessionSettings& settings) {
    const FamilyModule* module = ModuleOf(settings.TargetGroup);
    const bool rx = module && module->codeFlashAtTop;
    const std::size_t count = std::min<std::size_t>(settings.BlockCount, kMaxBlocks);
    std::vector<BlockRow> rows;
    rows.reserve(count);
    // One more than the last code-flash row met so far; data rows count from it. Before
    // any code-flash row it is 0, so data blocks of a target without code blocks are
    // numbered from 0 as well.
    std::size_t dataBase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t a = settings.BlockStart[i];
        const uint32_t end = settings.BlockEnd[i];
        // With code flash at the top, everything from its start upwards is code; otherwise
        // everything below its end is.
        const bool code = rx ? a >= settings.CodeFlashStart : a < settings.CodeFlashEnd;
        BlockRow row;
        std::string last;
        if (code) {
            row.name = "EB" + std::to_string(i);
            auto text = [&](uint32_t address) {
                return std::string("0x") +
                       (rx ? "" : CodeRowZeroPrefix(settings.CodeFlashEnd, address)) + Hex(address);
            };
            row.address = text(a);
            last = text(end);
            dataBase = i + 1;
        } else {
            // Code rows keep the overall block number, while data rows restart after the last code
            // row: with code in blocks 0 to 3, block 4 is DB0.
            row.name = "DB" + std::to_string(i - dataBase);
            row.address = std::string(rx ? "0x00" : "0x") + Hex(a);
            last = std::string(rx ? "0x00" : "0x") + Hex(end);
        }
        row.range = row.address + " - " + last;
        // The end address is inclusive, hence the added 1. The sum is done in 64 bits because a
        // range from 0 to 0xFFFFFFFF would wrap to 0 in 32. A reversed range gets no size text.
        if (end >= a) row.size = BlockSizeText(uint64_t{end} - a + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<Message> EraseBlocksRefusal(const SessionSettings& settings,
                                          const std::vector<uint16_t>& blocks) {
    // A block the erase frames cannot name is refused before anything is erased; the dialog
    // stays open so that it can be unticked.
    const std::size_t nameable = NameableBlockCount(settings);
    std::optional<uint16_t> first;
    for (uint16_t block : blocks) {
        // Keeps the lowest such block whatever the order of the selection: with 256 nameable
        // blocks, 300 and 260 report 260.
        if (block >= nameable && (!first || block < *first)) first = block;
    }
    if (first) {
        const std::vector<BlockRow> rows = BuildBlockRows(settings);
        // A number beyond the table has no row, so the bare number is shown instead.
        const std::string name = *first < rows.size() ? rows[*first].name : std::to_string(*first);
        return Info(UnnamableBlockText(name));
    }
    if (blocks.empty()) return Warning(block_dialog::kNothingSelectedText);
    return std::nullopt;
}

}  // namespace pellox
