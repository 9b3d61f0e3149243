// Replies from the box are outside input: the RL78 and RL78G10 signature replies, and the
// RX1xx-RX2xx and RX61x-RX64x device, area and block replies and the area replies of
// RX65x-RX72x and RA targets, become a flash map, its block rows and its description. Any
// bytes must give a map within the tables' capacities (or a refusal that leaves the map
// untouched) and never a read or write past a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "link/frames.h"
#include "operations/block_selection.h"
#include "session/area_map.h"
#include "session/connect_info.h"
#include "session/connect_rl78.h"
#include "session/connect_rx.h"
#include "session/session_settings.h"

namespace {

// A block may be given with its start above its end (as a target lists it); the table
// never holds more than it can.
void Check(const pellox::SessionSettings& s) {
    if (s.BlockCount > pellox::kMaxBlocks) std::abort();
    if (pellox::BuildBlockRows(s).size() != s.BlockCount) std::abort();
}

// The whole input as each RX reply; the code flash end and data flash start of the block
// reply come from its first 8 bytes, as a sequence would have stored them.
void RXReplies(std::span<const uint8_t> reply) {
    pellox::SessionSettings s;
    s.TargetFamily = pellox::family::kRX;
    s.TargetGroup = pellox::group::kRX61x;
    if (auto records = pellox::ParseRXDeviceInquiry(reply)) {
        if (records->size() > pellox::kRXMaxDeviceRecords) std::abort();
        for (const auto& r : *records) {
            if (r[0] > pellox::kDeviceNameCapacity) std::abort();
            s.DeviceName = r;
        }
    }
    (void)pellox::RXBitRateBytes(s);
    if (auto areas = pellox::ParseRXUserAreas(reply)) {
        if (areas->size() > pellox::kMaxAreas) std::abort();
        pellox::RXCodeFlashRange(*areas, s.CodeFlashStart, s.CodeFlashEnd);
    }
    if (auto data = pellox::ParseRXDataArea(reply)) {
        s.DataFlashStart = data->Start;
        s.DataFlashEnd = data->End;
    }
    uint32_t codeEnd = 0xFFFFFFFF, dataStart = 0;
    if (reply.size() >= 8) {
        codeEnd = pellox::GetBE32(&reply[0]);
        dataStart = pellox::GetBE32(&reply[4]);
    }
    for (auto [end, start] : {std::pair{codeEnd, dataStart}, std::pair{0xFFFFFFFFu, 0u}}) {
        auto table = pellox::ParseRXBlocks(reply, end, start);
        if (!table) continue;
        if (table->start.size() > pellox::kMaxBlocks || table->start.size() != table->end.size())
            std::abort();
        s.RXBlockInfoForm = table->form;
        s.BlockCount = static_cast<uint16_t>(table->start.size());
        for (std::size_t i = 0; i < table->start.size(); ++i) {
            s.BlockStart[i] = table->start[i];
            s.BlockEnd[i] = table->end[i];
        }
        Check(s);
    }
    (void)pellox::BuildMCUInfo(pellox::RXTypeLine(s), s, pellox::StartPrefix::None);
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

    RXReplies(std::span<const uint8_t>(data, size));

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
