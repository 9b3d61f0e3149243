/*
 * Maps a target group code to its display label for summaries and error texts; a code without a
 * case gives an empty string, which callers can append unchecked.
 */
#include "session/session_settings.h"

namespace pellox {

std::string GroupLabel(uint8_t groupCode) {
    switch (groupCode) {
        case group::kRL78: return "RL78";
        case group::kRL78G10: return "RL78G10/R7F80xx";
        case group::kRX1xx: return "RX1xx-RX2xx";
        case group::kRX61x: return "RX61x-RX64x";
        case group::kRX65x: return "RX65x-RX72x";
        case group::kRA2: return "RA2";
        case group::kRA4: return "RA4";
        case group::kRA6: return "RA6";
        default: return {};
    }
}

}  // namespace pellox
