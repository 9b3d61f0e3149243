/*
 * Keeps a check mark for each block row and turns the marked rows into block numbers on Accept. A
 * row's index is its number in the session's block table, so the rows must keep the order in which
 * BuildBlockRows returned them.
 */
#include "operations/block_selection.h"

#include "core/messages.h"
#include "session/session_settings.h"

namespace pellox {

BlockSelection::BlockSelection(const SessionSettings& settings)
    : settings_(settings), rows_(BuildBlockRows(settings)) {}

void BlockSelection::SetChecked(std::size_t row, bool checked) {
    if (row < rows_.size()) rows_[row].checked = checked;
}

bool BlockSelection::IsChecked(std::size_t row) const {
    return row < rows_.size() && rows_[row].checked;
}

void BlockSelection::SetAll(bool checked) {
    for (BlockRow& row : rows_) row.checked = checked;
}

bool BlockSelection::Accept(MessageSink& messages) {
    std::vector<uint16_t> checked;
    for (std::size_t i = 0; i < rows_.size() && i < kMaxBlocks; ++i) {
        if (rows_[i].checked) checked.push_back(static_cast<uint16_t>(i));
    }
    // Emptied before the rule is asked, so that a refusal cannot leave the blocks of an earlier OK
    // behind.
    blocks_.clear();
    if (auto refusal = EraseBlocksRefusal(settings_, checked)) {
        messages.Show(*refusal);
        return false;
    }
    blocks_ = std::move(checked);
    return true;
}

}  // namespace pellox
