// What the simulated box's store holds after a Load, read back the way the box would program
// it: each page record at the target address its page-list entry gives.
#pragma once

#include <cstdint>
#include <map>

#include "sim/box_store.h"

namespace pellox::testing {

// Byte by target address.
inline std::map<uint32_t, uint8_t> StoredImage(const sim::StoreTransfer& load) {
    constexpr uint32_t kNoEntry = 0xFFFFFFFF;
    constexpr uint32_t kEntriesPerRecord = sim::kStoreRecordSize / 4;
    std::map<uint32_t, uint8_t> bytes;
    for (uint32_t entry = 0;; ++entry) {
        const sim::Bytes* list =
            load.Record(sim::kStorePageList + entry / kEntriesPerRecord * sim::kStoreRecordSize);
        if (!list || list->size() < sim::kStoreRecordSize) break;
        const uint8_t* e = list->data() + entry % kEntriesPerRecord * 4;
        const uint32_t page = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
        if (page == kNoEntry) break;
        const sim::Bytes* record = load.Record(sim::kStorePages + entry * sim::kStoreRecordSize);
        if (!record) break;
        for (uint32_t i = 0; i < record->size(); ++i) bytes[page * 256 + i] = (*record)[i];
    }
    return bytes;
}

// True when the store holds `data` at `address`.
template <class Bytes>
bool StoreHolds(const sim::StoreTransfer& load, uint32_t address, const Bytes& data) {
    const std::map<uint32_t, uint8_t> stored = StoredImage(load);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto at = stored.find(address + static_cast<uint32_t>(i));
        if (at == stored.end() || at->second != data[i]) return false;
    }
    return true;
}

}  // namespace pellox::testing
