// Replies from the box are outside input: the RL78 and RL78G10 signature replies become a
// flash map, its block rows and its description. Any bytes must give a map within the
// tables' capacities and never a read or write past a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "operations/block_selection.h"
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
    return 0;
}
