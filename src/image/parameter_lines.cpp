/*
 * Takes the parameters from PL and SN lines and stores them, parsed as hexadecimal, in the program
 * image; a bad PL line ends the read through `failure`, while the SN handler reports nothing back.
 */
#include "image/parameter_lines.h"

#include "core/hex_string.h"
#include "image/record_fields.h"

namespace pellox {
namespace {

constexpr std::size_t kPLDigits = 8;
constexpr std::size_t kSNKeyLength = 4;
constexpr std::size_t kSNDigits = 8;

// The ':' of an Intel HEX line moves the mark and all after it by one.
std::size_t PrefixLength(LineForm form) {
    return form == LineForm::IntelHex ? 1 : 0;
}

}  // namespace

bool HandlePLLine(ProgramImage& image, std::string_view line, LineForm form, Result& failure) {
    std::size_t first = PrefixLength(form) + 2;
    if (CharAt(line, first) == '=') ++first;
    // Every digit on its own: a letter A-F reads above 9. A character that is no
    // hexadecimal digit, or a position past the end, reads as -1 and passes.
    for (std::size_t i = 0; i < kPLDigits; ++i) {
        if (ParseHexString(Field(line, first + i, 1)) > 9) {
            failure = form == LineForm::IntelHex ? Outcome::BcdFormatErrorHex
                                                 : Outcome::BcdFormatErrorSRecord;
            return false;
        }
    }
    // Parsed as hexadecimal, decimal digits stay packed: "12345678" becomes 0x12345678.
    image.PL = static_cast<uint32_t>(ParseHexString(Field(line, first, kPLDigits)));
    return true;
}

void HandleSNLine(ProgramImage& image, std::string_view line, LineForm form) {
    // Set before the key is looked at, so an SN line with an unknown key also makes the placer
    // consider the page of SNAddr.
    image.SerialPagePending = 1;
    std::size_t keyStart = PrefixLength(form) + 2;
    std::string_view key = Field(line, keyStart, kSNKeyLength);
    uint32_t* target = nullptr;
    if (key == "ADDR") {
        target = &image.SNAddr;
    } else if (key == "DATE") {
        target = &image.SNDate;
    } else if (key == "STAR") {
        target = &image.SNStar;
    } else if (key == "MAX ") {
        // Keys are compared at four characters, hence the blank: "MAX=" matches nothing.
        target = &image.SNMax;
    } else {
        return;
    }
    std::size_t first = keyStart + kSNKeyLength;
    if (CharAt(line, first) == '=') ++first;
    *target = static_cast<uint32_t>(ParseHexString(Field(line, first, kSNDigits)));
}

}  // namespace pellox
