/*
 * Checks that bare hexadecimal digits of either case parse, that other texts give -1, and what
 * that -1 becomes in narrower types.
 */
#include "core/hex_string.h"

#include <gtest/gtest.h>

namespace pellox {
namespace {

// "FFFFFFFF" must give 4294967295, which a 32-bit result could not tell from -1.
TEST(HexString, ParsesDigitsMostSignificantFirst) {
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {
        {"0", 0},
        {"1234", 0x1234},
        {"ff", 0xFF},
        {"FfA0", 0xFFA0},
        {"FFFFFFFF", 0xFFFFFFFFLL},
        {"00012345", 0x12345},
        {"", -1},
        {"12G4", -1},
        {" 12", -1},
        {"12 ", -1},
        {"0x12", -1},
        {"-1", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseHexString(c.text), c.value) << '"' << c.text << '"';
}

// Only the 64-bit result tells failure apart: as uint8_t, "zz" and "ff" both give 0xFF.
TEST(HexString, MinusOneNarrowsToAllOnes) {
    int64_t v = ParseHexString("zz");
    EXPECT_EQ(static_cast<uint8_t>(v), 0xFF);
    EXPECT_EQ(static_cast<uint16_t>(v), 0xFFFF);
    EXPECT_EQ(static_cast<uint32_t>(v), 0xFFFFFFFFu);
    EXPECT_FALSE(v > 9);  // a non-digit passes the PL digit rule
}

}  // namespace
}  // namespace pellox
