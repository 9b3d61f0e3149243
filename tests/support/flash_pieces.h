// A simulated target's flash read and filled in pieces that stay inside one 256-byte page: a
// range may cross from one of its areas into the next, which the simulated flash keeps apart.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/target.h"

namespace pellox::testing {

using Bytes = std::vector<uint8_t>;

// The `length` bytes from `address`; nullopt where the target has no flash.
inline std::optional<Bytes> ReadFlashPieces(const sim::FlashTarget& target, uint32_t address,
                                            std::size_t length) {
    Bytes bytes;
    while (bytes.size() < length) {
        const uint32_t at = address + static_cast<uint32_t>(bytes.size());
        const std::size_t piece = std::min<std::size_t>(length - bytes.size(), 256 - (at & 0xFF));
        const auto read = target.ReadFlash(at, piece);
        if (!read) return std::nullopt;
        bytes.insert(bytes.end(), read->begin(), read->end());
    }
    return bytes;
}

// Puts `bytes` at `address`.
inline void PreloadPieces(sim::FlashTarget& target, uint32_t address, const Bytes& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const uint32_t at = address + static_cast<uint32_t>(done);
        const std::size_t piece = std::min<std::size_t>(bytes.size() - done, 256 - (at & 0xFF));
        target.Preload(at, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(done),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(done + piece)));
        done += piece;
    }
}

}  // namespace pellox::testing
