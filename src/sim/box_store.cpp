/*
 * Plays the box's side of two transfers, a Load and a firmware update. Handle picks the action by
 * frame code: a start command empties its transfer, records then go into the transfer's map by
 * address, and the end command closes it. One refused record spoils the transfer, so that later
 * records and its end are refused until the next start.
 */
#include "sim/box_store.h"

namespace pellox::sim {

namespace {

constexpr uint8_t kRefused = 0x15;
// The page count of a Load sits at bytes 52-55 of the parameter record's body.
constexpr std::size_t kParameterPageCountAt = 52;
constexpr uint32_t kPageListEntries = 64;

uint32_t LE32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

Bytes Refusal() {
    return MakeReply(kRefused, {0, 0});
}

// True when `address` starts a record of the store's regions.
bool KnownAddress(uint32_t address, bool load) {
    if (address % kStoreRecordSize != 0 || address < kStoreTitle) return false;
    if (address >= kStorePages) return true;
    // A firmware update has a title and pages, so the addresses between them are refused.
    if (!load) return address == kStoreTitle;
    return true;  // title, target, parameters or page list
}

}  // namespace

Bytes StoreTransfer::Pages() const {
    Bytes bytes;
    uint32_t next = kStorePages;
    for (auto it = records.lower_bound(kStorePages); it != records.end(); ++it) {
        // Stops at the first gap: pages at 0xFFF4B000, 0xFFF4B100 and 0xFFF4B300 give 512 bytes.
        if (it->first != next) break;
        bytes.insert(bytes.end(), it->second.begin(), it->second.end());
        next += kStoreRecordSize;
    }
    return bytes;
}

std::size_t BoxStore::FrameLength(uint8_t code, uint16_t count) {
    if (code == kCodeLoadRecord || code == kCodeFirmwareRecord) return 4 + std::size_t{count};
    return 2;
}

std::optional<Bytes> BoxStore::Record(StoreTransfer& transfer, const Frame& frame, bool load) {
    // The size test comes before the reads below: 264 bytes leave a body of 256, which holds the
    // page count at 52-55.
    if (!transfer.started || transfer.closed || transfer.refused ||
        frame.bytes.size() != kStoreFrameSize) {
        transfer.refused = true;
        return Refusal();
    }
    const uint32_t address = LE32(frame.Payload());
    // Records come in rising address order and never overlap one already held.
    const bool inOrder = transfer.records.empty() || address > transfer.records.rbegin()->first;
    if (!KnownAddress(address, load) || !inOrder) {
        transfer.refused = true;
        return Refusal();
    }
    Bytes body(frame.bytes.begin() + 8, frame.bytes.end());
    if (load && address == kStoreParameters) {
        const uint32_t pages = LE32(body.data() + kParameterPageCountAt);
        // Rounds up: 64 pages need one list record, 65 need two.
        pageListRecordsDue_ = (pages + kPageListEntries - 1) / kPageListEntries;
    }
    transfer.records.emplace(address, std::move(body));
    // The page-list records go out back to back: only the last is answered.
    if (load && address >= kStorePageList && address < kStorePages && pageListRecordsDue_ > 0) {
        // The record is stored by now; with two due, the first goes unanswered and the second
        // brings the count to 0 and the Ack.
        if (--pageListRecordsDue_ > 0) return std::nullopt;
    }
    return Ack();
}

std::optional<Bytes> BoxStore::Handle(const Frame& frame) {
    switch (frame.code) {
        case kCodeLoadStart:
            load_ = {};
            load_.started = true;
            // The count lives outside the transfer, so emptying load_ does not clear it.
            pageListRecordsDue_ = 0;
            return Ack();
        case kCodeLoadRecord:
            return Record(load_, frame, true);
        case kCodeLoadEnd:
            if (!load_.started || load_.refused) return Refusal();
            load_.closed = true;
            return Ack();
        case kCodeFirmwareStart:
            firmware_ = {};
            firmware_.started = true;
            return Ack();
        case kCodeFirmwareRecord:
            return Record(firmware_, frame, false);
        case kCodeFirmwareEnd:
            if (!firmware_.started || firmware_.refused) return Refusal();
            firmware_.closed = true;
            return Ack();
        case kCodeRestart:
            ++restarts_;
            return Ack();
        default:
            return std::nullopt;
    }
}

}  // namespace pellox::sim
