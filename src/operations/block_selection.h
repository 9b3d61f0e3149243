// The block selection dialog as a model: one row per erase block of the connected target
// with its name, address range and size, the "Select/Deselect All" box, and OK, which turns
// the checked rows into the blocks an Erase job is made with. BlockDialog renders it. The rule
// of which blocks can be erased (EraseBlocksRefusal) is the same for the dialog and for
// `pellox erase`, which hands its blocks to the job without a dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operations/block_rows.h"

namespace pellox {

class MessageSink;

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
// The dialog's first height; its first width is what its columns need, and it may be
// resized from there.
inline constexpr int kDialogHeight = 188;
}  // namespace block_dialog

class BlockSelection {
public:
    explicit BlockSelection(const SessionSettings& settings);

    const std::vector<BlockRow>& Rows() const { return rows_; }
    void SetChecked(std::size_t row, bool checked);
    bool IsChecked(std::size_t row) const;
    // The "Select/Deselect All" box: checks or clears every row.
    void SetAll(bool checked);

    // OK: the checked rows in list order become Blocks(). A choice that EraseBlocksRefusal
    // refuses (no row checked, a row the target's erase frames cannot name) shows its
    // message and answers false: the dialog stays open, Blocks() is empty. Otherwise it
    // answers true (close with OK).
    bool Accept(MessageSink& messages);
    // The blocks chosen by the last Accept that answered true.
    const std::vector<uint16_t>& Blocks() const { return blocks_; }

private:
    const SessionSettings& settings_;
    std::vector<BlockRow> rows_;
    std::vector<uint16_t> blocks_;
};

// Runs the block selection dialog modally over `selection`. True when it closed with OK
// (after Accept answered true); false when it was cancelled.
class BlockSelector {
public:
    virtual ~BlockSelector() = default;
    virtual bool Run(BlockSelection& selection) = 0;
};

}  // namespace pellox
