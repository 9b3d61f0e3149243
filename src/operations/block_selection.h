// The block selection dialog as a model: one row per erase block of the connected target
// with its name and start address, the "Select/Deselect All" box, and OK, which turns the
// checked rows into the erase list. CRxBlock renders it; the command line fills it from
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
    std::string address;  // "0x00C00", "0x00100000"
    bool checked = false;
};

// Texts and geometry of the dialog (dialog resource 134, dialog units of "MS Shell Dlg" 8).
namespace block_dialog {
inline constexpr const char* kCaption = "Block Setting";
inline constexpr const char* kBlockColumn = "Block";
inline constexpr const char* kAddressColumn = "Start Address";
inline constexpr int kBlockColumnWidth = 70;    // pixels
inline constexpr int kAddressColumnWidth = 85;  // pixels
inline constexpr const char* kSelectAllText = "Select/Deselect All";
inline constexpr const char* kOkText = "OK";
inline constexpr const char* kNothingSelectedText = "You haven't selected erase block.";
struct Rect {
    int x, y, width, height;
};
inline constexpr Rect kDialog{0, 0, 175, 188};
inline constexpr Rect kOkButton{126, 164, 42, 17};
// The resource's list ran 3 units into the OK button, which covered its bottom edge and its
// scroll arrow; it ends 4 units (the spacing of related controls) above the button.
inline constexpr Rect kList{7, 14, 161, 146};
inline constexpr Rect kSelectAll{14, 171, 84, 10};
}  // namespace block_dialog

// Name of block row i: "EB" + i for a code-flash block, "DB" + (i - f) for a data-flash
// block, where f is one more than the last code-flash row met before it (0 when none).
// Address text: "0x" + capital hexadecimal digits, with the zero prefix of RL78 and RA
// code-flash rows or "0x00" for RX data-flash rows.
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
