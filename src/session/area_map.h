// The flash map of a target that describes its flash as a list of areas, each with its own
// erase block size (the RX65x-RX72x and RA connect sequences): the 22-byte area replies are
// read into FlashArea records, and the records give the code and data flash ranges and the
// erase block table as the listing walks the areas, or a refusal when they describe
// something the tables cannot hold or the listing cannot walk.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "session/session_settings.h"

namespace pellox {

// An area reply: 55, status, count, type (byte 4), first address (5-8), last address
// (9-12), erase block size (13-16), a value not used (17-20), a closing byte; big-endian.
inline constexpr int kAreaReplyLength = 22;

// The smallest unit in which RA data areas are listed: areas with smaller erase blocks
// are shown (and erased) 1024 bytes at a time.
inline constexpr uint32_t kRADataListingUnit = 1024;

// How the blocks of the areas are listed. An area is listed as its numbers give it: one
// whose last address lies below its first lists no block but still widens the ranges,
// and one that is not a whole number of its blocks lists a last block that reaches
// beyond it.
enum class AreaListing {
    // Code areas (type 0) from the top of each area downward: blocks end at the area's
    // end, end - size, ... while that end is not below the area's start. A data area
    // (type 0x20) sets the data flash range and adds no block.
    RX65x,
    // Code (type 0) and data (type 1) areas upward, in area order: blocks start at the
    // area's start, start + size, ... while that start lies below the area's end; data
    // areas with blocks under 1024 bytes in units of 1024 bytes.
    RA,
};

// Why a list of areas is not taken. Every refusal leaves the session as it was.
enum class AreaRefusal {
    None,
    TooManyAreas,   // more areas than the area table holds (8)
    ZeroBlockSize,  // a listed area whose block size is 0: the listing would not move
    // A listed area whose last block would reach below address 0 (RX65x-RX72x) or past
    // 0xFFFFFFFF (RA): the listing would wrap around the address space and not end.
    BeyondAddressSpace,
    TooManyBlocks,  // more blocks in all than the block table holds (2000)
};

struct FlashMap {
    uint32_t CodeFlashStart = 0xFFFFFFFF;  // stays so when no area is code flash
    uint32_t CodeFlashEnd = 0;
    uint32_t DataFlashStart = 0;
    uint32_t DataFlashEnd = 0;
    uint16_t BlockCount = 0;
    std::array<uint32_t, kMaxBlocks> BlockStart{};
    std::array<uint32_t, kMaxBlocks> BlockEnd{};
};

// The area that a reply of at least kAreaReplyLength bytes describes; an empty area for a
// shorter one.
FlashArea ParseAreaReply(std::span<const uint8_t> reply);

// The flash map of `areas`, in their order. Returns AreaRefusal::None and fills `map`, or
// a refusal and leaves `map` untouched.
AreaRefusal DeriveFlashMap(AreaListing listing, std::span<const FlashArea> areas, FlashMap& map);

// Stores the areas (all of them, including the kinds Connect skips, which Write uses) and
// their flash map in the session. `areas` holds at most kMaxAreas entries; the rest of
// the area table is cleared. The fields these targets do not describe (BlockUnit,
// RXBlockInfoForm) take the values of a fresh start.
void StoreFlashMap(std::span<const FlashArea> areas, const FlashMap& map, SessionSettings& s);

}  // namespace pellox
