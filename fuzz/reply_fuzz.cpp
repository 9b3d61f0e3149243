// Replies from the box are outside input: the RL78 and RL78G10 signature replies, and the
// area replies of RX65x-RX72x and RA targets, become a flash map, its block rows and its
// description. Any bytes must give a map within the tables' capacities (or a refusal that
// leaves the map untouched) and never a read or write past a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "operations/block_selection.h"
#include "session/area_map.h"
#include "session/connect_info.h"
#include "session/connect_rl78.h"
#include "session/session_settings.h"

namespace {

void Check(const pellox::SessionSettings& s) {
    if (s.BlockCount > pellox::kMaxBlocks) std::abort();
    for (std::size_t i = 0; i < s.BlockCount; ++i) {
        if (s.BlockStart[i] > s.BlockEnd[i]) std::abort();
    }
    if (pellox::BuildBlockRows(s).size() != s.BlockCount) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The replies are read into a buffer of their fixed length; short input is padded.
    std::vector<uint8_t> rl78(pellox::kRL78SignatureLength, 0);
    std::vector<uint8_t> g10(pellox::kRL78G10SignatureLength, 0);
    for (std::size_t i = 0; i < size && i < rl78.size(); ++i) rl78[i] = data[i];
    for (std::size_t i = 0; i < size && i < g10.size(); ++i) g10[i] = data[size - 1 - i];

    pellox::SessionSettings a;
    a.TargetGroup = pellox::group::kRL78;
    if (pellox::ApplyRL78Signature(rl78, a)) Check(a);
    (void)pellox::BuildMCUInfo(pellox::RL78TypeLine(a), a, pellox::StartPrefix::RL78AndRA);

    pellox::SessionSettings b;
    b.TargetGroup = pellox::group::kRL78G10;
    pellox::ApplyRL78G10Signature(g10, b);
    Check(b);
    (void)pellox::BuildMCUInfo(pellox::kRL78G10TypeLine, b, pellox::StartPrefix::RL78G10);

    // Area replies: byte 0 picks the listing, byte 1 is the area count the target reports
    // (up to 255), then one 22-byte reply per area, padded with zeros when short.
    const auto listing =
        size > 0 && (data[0] & 1) ? pellox::AreaListing::RA : pellox::AreaListing::RX65x;
    const std::size_t count = size > 1 ? data[1] : 0;
    std::vector<pellox::FlashArea> areas;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> reply(pellox::kAreaReplyLength, 0);
        for (std::size_t k = 0; k < reply.size(); ++k) {
            const std::size_t at = 2 + i * reply.size() + k;
            if (at < size) reply[k] = data[at];
        }
        areas.push_back(pellox::ParseAreaReply(reply));
    }
    pellox::FlashMap map;
    map.BlockCount = 7;
    const pellox::AreaRefusal refusal = pellox::DeriveFlashMap(listing, areas, map);
    if (refusal != pellox::AreaRefusal::None) {
        if (map.BlockCount != 7) std::abort();
        return 0;
    }
    if (count > pellox::kMaxAreas) std::abort();
    pellox::SessionSettings c;
    pellox::StoreFlashMap(areas, map, c);
    Check(c);
    (void)pellox::BuildMCUInfo("MCU Type: RX Group\t", c, pellox::StartPrefix::None);
    return 0;
}
