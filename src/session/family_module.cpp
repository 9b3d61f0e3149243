/*
 * Looks up family modules and their commands through the group table, and holds the frame helpers
 * that several families share. AreaPageFrame is the main one: it turns an image page into a write
 * frame, cut down to a flash area where the two overlap. The lookups return pointers to existing
 * entries, or nullptr when nothing matches.
 */
#include "session/family_module.h"

#include <algorithm>
#include <cstring>

#include "core/target_groups.h"
#include "link/frames.h"
#include "session/session_settings.h"

namespace pellox {

const FamilyModule* ModuleOf(uint8_t groupCode) {
    const GroupInfo* g = FindGroup(groupCode);
    return g ? g->module : nullptr;
}

const CommandInfo* FamilyCommand(uint8_t code) {
    for (const GroupInfo& g : TargetGroups()) {
        for (const CommandInfo& c : g.module->commands) {
            // The first match in table order wins, so a code used by two families would get the
            // name of the earlier one.
            if (c.code == code) return &c;
        }
    }
    return nullptr;
}

uint32_t EveryBlock(const GroupInfo&, const SessionSettings&) {
    return kMaxBlocks;
}

uint8_t BlockUnitOf(const SessionSettings& settings) {
    return settings.BlockUnit != 0 ? settings.BlockUnit : 1;
}

int AreaPageFrame(const SessionSettings& s, uint32_t page, const uint8_t* data, uint8_t command,
                  std::optional<uint8_t> areaType, uint8_t areaCommand, uint8_t* frame) {
    const FlashArea* area = nullptr;
    if (areaType) {
        const std::size_t count = std::min<std::size_t>(s.AreaCount, kMaxAreas);
        for (std::size_t i = 0; i < count; ++i) {
            // No break: with several areas of this type, the last one is used.
            if (s.Areas[i].Type == *areaType) area = &s.Areas[i];
        }
    }
    // 64 bits keep page numbers from 0x1000000 up from wrapping before the comparison with the
    // area.
    const uint64_t pageStart = static_cast<uint64_t>(page) * kPageDataBytes;
    const uint64_t pageEnd = pageStart + kPageDataBytes - 1;
    uint32_t address = static_cast<uint32_t>(pageStart);
    std::size_t offset = 0;
    std::size_t length = kPageDataBytes;
    // An area whose end lies before its start describes nothing; the page goes out whole.
    if (area && area->Start <= area->End && pageStart <= area->End && pageEnd >= area->Start) {
        // For page 1 (0x100 to 0x1FF) and an area from 0x110 to 0x14F, `first` is 0x110, `offset`
        // 16 and `length` 64.
        const uint64_t first = std::max<uint64_t>(area->Start, pageStart);
        const uint64_t last = std::min<uint64_t>(area->End, pageEnd);
        command = areaCommand;
        address = static_cast<uint32_t>(first);
        offset = static_cast<std::size_t>(first - pageStart);
        length = static_cast<std::size_t>(last - first + 1);
    }
    // The count covers the 4 address bytes too: a whole page gives 260 and a frame of 264 bytes,
    // which `frame` must have room for.
    StoreFrameHead(frame, command, static_cast<uint16_t>(length + 4u));
    PutBE32(frame + 4, address);
    std::memcpy(frame + 8, data + offset, length);
    return static_cast<int>(8 + length);
}

}  // namespace pellox
