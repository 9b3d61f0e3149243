#include "sim/lawful_replies.h"

#include <algorithm>

#include "sim/target_options.h"

namespace pellox::sim {

namespace {

bool IsCode(const SimArea& a) {
    return a.type == sim_area::kCode;
}

// A code area from the highest end of the code areas down to their lowest start: its first
// address lies above its last, and it widens neither end of the code flash.
void AddAreaStartingAboveItsEnd(TargetConfig& config) {
    uint32_t lowest = 0xFFFFFFFF, highest = 0, blockSize = 0;
    for (const SimArea& a : config.areas) {
        if (!IsCode(a) || a.end < a.start) continue;
        lowest = std::min(lowest, a.start);
        highest = std::max(highest, a.end);
        blockSize = a.blockSize;
    }
    if (highest <= lowest) return;
    config.areas.push_back({sim_area::kCode, highest, lowest, blockSize});
    const bool rx12 = FamilyOf(config.kind) == Family::RX;
    if (rx12 && !config.rxUniform) config.blocks.push_back({highest, lowest});
}

// Code blocks of 24 KB in the default code area of RX65x-RX72x (1 MB at the top of the
// address space) and in the second one of RA (448 KB from 0x10000), and for RA a data
// area of 6.5 KB in blocks of 64 bytes, listed in units of 1 KB: none of them is a whole
// number of its blocks, so the last block of each reaches beyond its area.
void MakeAreasOfPartBlocks(TargetConfig& config) {
    constexpr uint32_t kPartBlockSize = 0x6000;
    constexpr uint32_t kRADataBytes = 0x1A00;
    bool firstCode = true;
    for (SimArea& a : config.areas) {
        if (IsCode(a)) {
            if (FamilyOf(config.kind) == Family::RX65x || !firstCode) a.blockSize = kPartBlockSize;
            firstCode = false;
        } else if (FamilyOf(config.kind) == Family::RA && a.type == sim_area::kRAData) {
            a.end = a.start + kRADataBytes - 1;
        }
    }
    config.blocks.clear();  // the blocks follow from the areas
}

}  // namespace

const std::vector<LawfulReplyInfo>& LawfulReplyTable() {
    using K = TargetKind;
    static const std::vector<LawfulReplyInfo> table = {
        {LawfulReply::DataAreaCount,
         "data-area-count",
         {K::RX1xx, K::RX61x},
         "0x41: 0 in byte 4, spare bytes"},
        {LawfulReply::NoUserArea,
         "no-user-area",
         {K::RX1xx, K::RX61x},
         "0x0A: no user area (listed blocks)"},
        {LawfulReply::LongCounts,
         "long-counts",
         {K::RX1xx, K::RX61x},
         "0x02, 0x0A, 0x0B: spare bytes"},
        {LawfulReply::StartAboveEnd,
         "start-above-end",
         {K::RX1xx, K::RX61x, K::RX65x, K::RA2, K::RA4, K::RA6},
         "a code area with start above end"},
        {LawfulReply::PartBlocks,
         "part-blocks",
         {K::RX65x, K::RA2, K::RA4, K::RA6},
         "rx65x, ra: areas not whole blocks"},
    };
    return table;
}

const LawfulReplyInfo* FindLawfulReply(LawfulReply reply) {
    for (const LawfulReplyInfo& info : LawfulReplyTable())
        if (info.reply == reply) return &info;
    return nullptr;
}

const char* LawfulReplyHelp() {
    static const std::string text = [] {
        constexpr std::size_t kNameColumn = 17;
        std::string t =
            "rx1xx, rx61x, rx65x, ra: send a lawful form of the\n"
            "replies; repeat for more. NAME is one of:";
        for (const LawfulReplyInfo& r : LawfulReplyTable()) {
            std::string name = r.name;
            name.resize(std::max(kNameColumn, name.size() + 1), ' ');
            t += "\n" + name + r.help;
        }
        return t;
    }();
    return text.c_str();
}

void ApplyLawfulReply(LawfulReply reply, TargetConfig& config) {
    constexpr std::size_t kSpareBytes = 4;
    constexpr uint8_t kDataAreaInquiry = 0x41;
    constexpr uint8_t kCountedInquiries[] = {0x02, 0x0A, 0x0B};
    switch (reply) {
        case LawfulReply::DataAreaCount:
            config.rxDataAreaByte4 = 0;
            config.spareReplyBytes[kDataAreaInquiry] = kSpareBytes;
            break;
        case LawfulReply::NoUserArea:
            config.rxNoUserAreas = true;
            break;
        case LawfulReply::LongCounts:
            for (uint8_t code : kCountedInquiries) config.spareReplyBytes[code] = kSpareBytes;
            break;
        case LawfulReply::StartAboveEnd:
            AddAreaStartingAboveItsEnd(config);
            break;
        case LawfulReply::PartBlocks:
            MakeAreasOfPartBlocks(config);
            break;
    }
}

bool CheckLawfulReplies(const SimTargetOptions& t, TargetKind kind, std::string& error) {
    for (LawfulReply reply : t.lawfulReplies) {
        const LawfulReplyInfo* info = FindLawfulReply(reply);
        if (std::find(info->kinds.begin(), info->kinds.end(), kind) == info->kinds.end()) {
            error = std::string("--lawful-reply ") + info->name + " does not describe a " +
                    TargetKindName(kind) + " target";
            return false;
        }
        const bool uniform =
            t.rxUniformBlocks.value_or(TargetConfig::Default(kind).rxUniform.has_value());
        if (reply == LawfulReply::NoUserArea && uniform) {
            error = "--lawful-reply no-user-area needs listed blocks (--rx-blocks listed)";
            return false;
        }
        if (reply == LawfulReply::PartBlocks && !t.areas.empty()) {
            error = "--lawful-reply part-blocks changes the default areas: no --area with it";
            return false;
        }
    }
    return true;
}

}  // namespace pellox::sim
