/*
 * Keeps each region as a byte vector of its own, and lets Find turn an address range into the
 * region that holds it whole. Erase, Program, Read and Contains all depend on it, so a range
 * across two adjoining regions fails.
 */
#include "sim/flash.h"

#include <algorithm>
#include <utility>

namespace pellox::sim {

bool FlashMemory::AddRegion(uint32_t first, uint32_t last) {
    if (last < first) return false;
    for (const Region& r : regions_) {
        if (first <= r.last && r.first <= last) return false;
    }
    Region region;
    region.first = first;
    region.last = last;
    // Widened before 1 is added, since 0 to 0xFFFFFFFF would wrap to length 0 in 32 bits.
    region.bytes.assign(static_cast<std::size_t>(last - first) + 1, kErasedByte);
    regions_.push_back(std::move(region));
    return true;
}

const FlashMemory::Region* FlashMemory::Find(uint32_t first, std::size_t length) const {
    // An empty range lies in no region, so programming or reading zero bytes fails.
    if (length == 0) return nullptr;
    // 64-bit arithmetic: a range that runs past 0xFFFFFFFF must not wrap around.
    uint64_t last = static_cast<uint64_t>(first) + length - 1;
    for (const Region& r : regions_) {
        if (first >= r.first && last <= r.last) return &r;
    }
    return nullptr;
}

FlashMemory::Region* FlashMemory::Find(uint32_t first, std::size_t length) {
    // The cast is sound because this object is not const; the pointer holds until AddRegion or
    // Clear changes regions_.
    return const_cast<Region*>(std::as_const(*this).Find(first, length));
}

bool FlashMemory::Contains(uint32_t first, std::size_t length) const {
    return Find(first, length) != nullptr;
}

bool FlashMemory::Erase(uint32_t first, uint32_t last) {
    if (last < first) return false;
    std::size_t length = static_cast<std::size_t>(last - first) + 1;
    Region* r = Find(first, length);
    if (!r) return false;
    std::fill_n(r->bytes.begin() + (first - r->first), length, kErasedByte);
    return true;
}

bool FlashMemory::Program(uint32_t address, const uint8_t* data, std::size_t length) {
    Region* r = Find(address, length);
    if (!r) return false;
    uint8_t* at = r->bytes.data() + (address - r->first);
    // 0x3C programmed over 0xF0 leaves 0x30.
    for (std::size_t i = 0; i < length; ++i) at[i] &= data[i];
    return true;
}

std::optional<std::vector<uint8_t>> FlashMemory::Read(uint32_t address, std::size_t length) const {
    const Region* r = Find(address, length);
    if (!r) return std::nullopt;
    auto begin = r->bytes.begin() + (address - r->first);
    return std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(length));
}

}  // namespace pellox::sim
