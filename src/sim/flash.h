// Flash memory of a simulated target: a few address ranges of real bytes, erased to 0xFF.
// Programming behaves like NOR flash: a byte can only lose bits (new = old AND data), so a
// page written twice without an erase between shows the damage.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pellox::sim {

inline constexpr uint8_t kErasedByte = 0xFF;

class FlashMemory {
public:
    // Adds the range first..last (inclusive), erased. Ranges must not overlap; an
    // overlapping or reversed range is not added and gives false.
    bool AddRegion(uint32_t first, uint32_t last);
    void Clear() { regions_.clear(); }

    // True when every byte of first..first+length-1 lies in one region.
    bool Contains(uint32_t first, std::size_t length) const;

    // Sets first..last (inclusive) to 0xFF; false (nothing changed) unless the range lies in
    // one region.
    bool Erase(uint32_t first, uint32_t last);
    // Programs `length` bytes at `address`; false (nothing changed) unless they lie in one
    // region.
    bool Program(uint32_t address, const uint8_t* data, std::size_t length);
    // The bytes at address..address+length-1, or nullopt unless they lie in one region.
    std::optional<std::vector<uint8_t>> Read(uint32_t address, std::size_t length) const;

    struct Region {
        uint32_t first = 0;
        uint32_t last = 0;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Region>& Regions() const { return regions_; }

private:
    Region* Find(uint32_t first, std::size_t length);
    const Region* Find(uint32_t first, std::size_t length) const;

    std::vector<Region> regions_;
};

}  // namespace pellox::sim
