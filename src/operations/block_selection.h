// The block selection dialog as a model: one row per erase block of the connected target
// with its name, address range and size, the "Select/Deselect All" box, and OK, which turns
// the checked rows into the erase list. CRxBlock renders it; the command line fills it from
// its options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pellox {

class MessageSink;
struct OperationState;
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

// Texts and size of the dialog (dialog units of "MS Shell Dlg" 8).
namespace block_dialog {
inline constexpr const char* kCaption = "Erase blocks";
inline constexpr const char* kBlockColumn = "Block";
inline constexpr const char* kRangeColumn = "Addresses";
inline constexpr const char* kSizeColumn = "Size";
inline constexpr int kBlockColumnWidth = 70;  // pixels
inline constexpr const char* kSelectAllText = "Select/Deselect All";
inline constexpr const char* kOkText = "OK";
inline constexpr const char* kCancelText = "Cancel";
inline constexpr const char* kNothingSelectedText = "You haven't selected erase block.";
// The dialog's first height; its first width is what its columns need, and it may be
// resized from there.
inline constexpr int kDialogHeight = 188;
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

class BlockSelection {
public:
    BlockSelection(SessionSettings& settings, OperationState& state);

    const std::vector<BlockRow>& Rows() const { return rows_; }
    void SetChecked(std::size_t row, bool checked);
    bool IsChecked(std::size_t row) const;
    // The "Select/Deselect All" box: checks or clears every row.
    void SetAll(bool checked);

    // OK: the checked rows in list order become the erase list and its counts; a
    // BlockUnit of 0 becomes 1. With no row checked it shows the warning and answers false
    // (the dialog stays open, the counts are 0); otherwise it answers true (close with OK).
    // A checked row that the target's erase frames cannot name (see NameableBlockCount)
    // is refused the same way, with a message that names it.
    bool Accept(MessageSink& messages);

private:
    SessionSettings& settings_;
    OperationState& state_;
    std::vector<BlockRow> rows_;
};

// Runs the block selection dialog modally over `selection`. True when it closed with OK
// (after Accept answered true); false when it was cancelled.
class BlockSelector {
public:
    virtual ~BlockSelector() = default;
    virtual bool Run(BlockSelection& selection) = 0;
};

}  // namespace pellox
