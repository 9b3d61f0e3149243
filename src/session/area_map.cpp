#include "session/area_map.h"

#include <algorithm>

#include "link/frames.h"

namespace pellox {

namespace {

enum class AreaUse { Code, Data, Skipped };

AreaUse UseOf(AreaListing listing, uint8_t type) {
    if (type == area_type::kCode) return AreaUse::Code;
    const uint8_t data = listing == AreaListing::RX65x ? area_type::kRX65xData : area_type::kRAData;
    return type == data ? AreaUse::Data : AreaUse::Skipped;
}

// The step of the listing of an area, or 0 when the area lists no blocks at all.
uint32_t ListingUnit(AreaListing listing, AreaUse use, uint32_t blockSize, bool& listed) {
    listed = use == AreaUse::Code || (use == AreaUse::Data && listing == AreaListing::RA);
    if (!listed) return 0;
    if (use == AreaUse::Data && blockSize < kRADataListingUnit) return kRADataListingUnit;
    return blockSize;
}

// How many blocks the listing walks through an area whose step is `unit` (not 0).
// Downward: e = end, end - unit, ... while e >= start. Upward: a = start, start + unit, ...
// while a < end. Counted in 64 bits, so neither walk can wrap around.
uint64_t BlocksOf(AreaListing listing, const FlashArea& area, uint32_t unit) {
    if (listing == AreaListing::RX65x) {
        if (area.End < area.Start) return 0;
        return (static_cast<uint64_t>(area.End) - area.Start) / unit + 1;
    }
    if (area.End <= area.Start) return 0;
    return (static_cast<uint64_t>(area.End) - area.Start + unit - 1) / unit;
}

// True when the last of `blocks` blocks stays within 32-bit addresses: not below 0 going
// down from the end, not past 0xFFFFFFFF going up from the start.
bool WithinAddressSpace(AreaListing listing, const FlashArea& area, uint32_t unit,
                        uint64_t blocks) {
    if (blocks == 0) return true;
    if (listing == AreaListing::RX65x) return static_cast<uint64_t>(area.End) + 1 >= blocks * unit;
    return static_cast<uint64_t>(area.Start) + blocks * unit <= 0x100000000ull;
}

}  // namespace

FlashArea ParseAreaReply(std::span<const uint8_t> reply) {
    if (reply.size() < static_cast<std::size_t>(kAreaReplyLength)) return {};
    return {reply[4], GetBE32(&reply[5]), GetBE32(&reply[9]), GetBE32(&reply[13])};
}

AreaRefusal DeriveFlashMap(AreaListing listing, std::span<const FlashArea> areas, FlashMap& map) {
    if (areas.size() > kMaxAreas) return AreaRefusal::TooManyAreas;

    // Every area is checked and its blocks counted before anything is listed.
    uint64_t total = 0;
    for (const FlashArea& area : areas) {
        const AreaUse use = UseOf(listing, area.Type);
        if (use == AreaUse::Skipped) continue;
        bool listed = false;
        const uint32_t unit = ListingUnit(listing, use, area.BlockSize, listed);
        if (!listed) continue;
        if (unit == 0) return AreaRefusal::ZeroBlockSize;
        const uint64_t blocks = BlocksOf(listing, area, unit);
        if (!WithinAddressSpace(listing, area, unit, blocks))
            return AreaRefusal::BeyondAddressSpace;
        total += blocks;
    }
    if (total > kMaxBlocks) return AreaRefusal::TooManyBlocks;

    map = FlashMap{};
    std::size_t n = 0;
    for (const FlashArea& area : areas) {
        const AreaUse use = UseOf(listing, area.Type);
        if (use == AreaUse::Skipped) continue;
        if (use == AreaUse::Code) {
            map.CodeFlashStart = std::min(map.CodeFlashStart, area.Start);
            map.CodeFlashEnd = std::max(map.CodeFlashEnd, area.End);
        } else {
            map.DataFlashStart = area.Start;
            map.DataFlashEnd = area.End;
        }
        bool listed = false;
        const uint32_t unit = ListingUnit(listing, use, area.BlockSize, listed);
        if (!listed) continue;
        const uint64_t blocks = BlocksOf(listing, area, unit);
        for (uint64_t k = 0; k < blocks; ++k, ++n) {
            if (listing == AreaListing::RX65x) {
                const uint64_t end = area.End - k * unit;
                map.BlockStart[n] = static_cast<uint32_t>(end + 1 - unit);
                map.BlockEnd[n] = static_cast<uint32_t>(end);
            } else {
                const uint64_t start = area.Start + k * unit;
                map.BlockStart[n] = static_cast<uint32_t>(start);
                map.BlockEnd[n] = static_cast<uint32_t>(start + unit - 1);
            }
        }
    }
    map.BlockCount = static_cast<uint16_t>(n);
    return AreaRefusal::None;
}

void StoreFlashMap(std::span<const FlashArea> areas, const FlashMap& map, SessionSettings& s) {
    const std::size_t count = std::min(areas.size(), kMaxAreas);
    s.AreaCount = static_cast<uint8_t>(count);
    s.Areas.fill(FlashArea{});
    std::copy_n(areas.begin(), count, s.Areas.begin());
    s.CodeFlashStart = map.CodeFlashStart;
    s.CodeFlashEnd = map.CodeFlashEnd;
    s.DataFlashStart = map.DataFlashStart;
    s.DataFlashEnd = map.DataFlashEnd;
    s.BlockCount = map.BlockCount;
    std::copy_n(map.BlockStart.begin(), map.BlockCount, s.BlockStart.begin());
    std::copy_n(map.BlockEnd.begin(), map.BlockCount, s.BlockEnd.begin());
    s.BlockUnit = 0;
    s.RXBlockInfoForm = 0;
}

}  // namespace pellox
