#include "operations/block_selection.h"

#include <algorithm>
#include <cstdio>

#include "core/messages.h"
#include "operations/erase.h"
#include "session/family_module.h"
#include "session/operation_state.h"
#include "session/session_settings.h"

namespace pellox {

namespace {

std::string Hex(uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(value));
    return digits;
}

}  // namespace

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
            row.name = "DB" + std::to_string(i - dataBase);
            row.address = std::string(rx ? "0x00" : "0x") + Hex(a);
            last = std::string(rx ? "0x00" : "0x") + Hex(end);
        }
        row.range = row.address + " - " + last;
        if (end >= a) row.size = BlockSizeText(uint64_t{end} - a + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

BlockSelection::BlockSelection(SessionSettings& settings, OperationState& state)
    : settings_(settings), state_(state), rows_(BuildBlockRows(settings)) {}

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
    // Rows the erase frames cannot name refuse the choice before anything is stored; the
    // dialog stays open so that they can be unticked.
    const std::size_t nameable = NameableBlockCount(settings_);
    for (std::size_t i = nameable; i < rows_.size(); ++i) {
        if (!rows_[i].checked) continue;
        state_.eraseRemaining = 0;
        state_.eraseStepTotal = 0;
        messages.Show(Info(UnnamableBlockText(rows_[i].name)));
        return false;
    }
    uint16_t count = 0;
    for (std::size_t i = 0; i < rows_.size() && count < state_.eraseList.size(); ++i) {
        if (rows_[i].checked) state_.eraseList[count++] = static_cast<uint16_t>(i);
    }
    state_.eraseRemaining = count;
    if (settings_.BlockUnit == 0) settings_.BlockUnit = 1;
    state_.eraseStepTotal = count;
    if (count == 0) {
        messages.Show(Warning(block_dialog::kNothingSelectedText));
        return false;
    }
    return true;
}

}  // namespace pellox
