#include "image/title_field.h"

#include <cstring>

namespace pellox {

std::string_view FitTitle(std::string_view title) {
    if (title.size() <= kTitleFieldText) return title;
    std::size_t cut = kTitleFieldText;
    // Bytes 10xxxxxx continue a character: step back to the byte that starts it.
    while (cut > 0 && (static_cast<uint8_t>(title[cut]) & 0xC0) == 0x80) --cut;
    return title.substr(0, cut);
}

void StoreTitleField(uint8_t* field, std::string_view title) {
    const std::string_view text = FitTitle(title);
    std::memset(field, ' ', kTitleFieldSize);
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = 0;
}

}  // namespace pellox
