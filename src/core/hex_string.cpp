#include "core/hex_string.h"

namespace pellox {

int64_t ParseHexString(std::string_view text) {
    if (text.empty()) return -1;
    uint64_t value = 0;
    for (char c : text) {
        int digit = HexDigitValue(c);
        if (digit < 0) return -1;
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return static_cast<int64_t>(value);
}

}  // namespace pellox
