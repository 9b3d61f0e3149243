// The erase blocks of the connected target as rows (each block's name, address range and
// size), and the rule of which blocks can be erased. The block dialog shows the rows; the
// block dialog's model and `pellox erase` both ask the rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"

namespace pellox {

struct SessionSettings;

struct BlockRow {
    std::string name;     // "EB3", "DB0"
    std::string address;  // the first address: "0x00C00", "0x00100000"
    // The first and the last address, each in the digits of `address`: "0x00C00 - 0x00FFF".
    std::string range;
    // The block's size: "1 KB", "64 KB", "256 bytes" (see BlockSizeText); empty when the
    // block table gives a last address before the first.
    std::string size;
    bool checked = false;
};

namespace block_dialog {
inline constexpr const char* kNothingSelectedText = "You haven't selected erase block.";
}  // namespace block_dialog

// A block's size for the block list: whole megabytes as "N MB", whole kilobytes as "N KB"
// (1024 bytes each), anything else in bytes ("256 bytes", "1 byte").
std::string BlockSizeText(uint64_t bytes);

// Name of block row i: "EB" + i for a code-flash block, "DB" + (i - f) for a data-flash
// block, where f is one more than the last code-flash row met before it (0 when none).
// Address text: "0x" + capital hexadecimal digits, with the zero prefix of RL78 and RA
// code-flash rows or "0x00" for RX data-flash rows; the last address (BlockEnd) is written
// the same way. The size counts from BlockStart to BlockEnd, both included.
std::vector<BlockRow> BuildBlockRows(const SessionSettings& settings);

// The zeros added after "0x" for an RL78 or RA code-flash row at `address` of a target
// whose code flash ends at `codeFlashEnd`.
const char* CodeRowZeroPrefix(uint32_t codeFlashEnd, uint32_t address);

// Why `blocks` (numbers in the session's block table) cannot be erased on the connected
// target: none at all, or one that its erase frames cannot name (the first such, by its row
// name); nullopt when they can.
std::optional<Message> EraseBlocksRefusal(const SessionSettings& settings,
                                          const std::vector<uint16_t>& blocks);

}  // namespace pellox
