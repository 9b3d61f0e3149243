// The Windows build reads no ELF file: it says so and names the conversion, for a read and
// for the strict check alike; record files beside it read as ever.
#include <gtest/gtest.h>

#include "image/elf_reader.h"
#include "unit/image_fixture.h"

namespace pellox::testing {
namespace {

TEST(ElfImageOnWindows, RefusedWithTheConversionCommand) {
    // An ELF header of a 32-bit little-endian file; what follows does not matter here.
    const std::string elf = std::string(
                                "\x7F"
                                "ELF\x01\x01\x01",
                                7) +
                            std::string(45, '\0');
    TextRead read;
    EXPECT_FALSE(read.Run(elf));
    EXPECT_EQ(
        read.messages.Last(),
        "This Windows build does not read ELF files! Convert the file into an S-record file with "
        "the objcopy of its toolchain, e.g. objcopy -O srec app.elf app.mot, and choose "
        "that file.");
    EXPECT_EQ(read.messages.shown.back().caption, "ERROR");
    const std::vector<ElfProblem> problems = CheckElfFile(elf, group::kRX1xx, kCapacity640);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].result.Text(), read.messages.Last());

    TextRead records;
    EXPECT_TRUE(records.Run(SRecord('1', 0x100, {1, 2, 3})));
    EXPECT_EQ(records.image->PageCount, 1);
}

}  // namespace
}  // namespace pellox::testing
