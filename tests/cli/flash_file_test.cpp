// --flash-file: the simulated target's flash as the run leaves it, written when the program
// ends, since a simulated box inside the program (pellox.exe, newpellox.exe) ends with it.
// Run in the test's process with the box that --simulate makes from its settings on Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/in_process_simulator.h"
#include "cli/run_pellox.h"
#include "support/test_files.h"

namespace pellox::testing {
namespace {

using Bytes = std::vector<uint8_t>;

using testing::ReadFileBytes;

TEST(FlashFile, AWriteLeavesTheFlashInTheFileAreaAfterArea) {
    const std::string file = ::testing::TempDir() + "pellox_flash_file.bin";
    std::filesystem::remove(file);
    const PelloxRun r = RunPellox(
        {"write", "--simulate", "--flash-file", file, PELLOX_TEST_DATA_DIR "/image/objcopy.hex"},
        MakeInProcessSimulator(sim::SimOptions{}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The default RL78 target: 256 KB of code flash from 0, then 4 KB of data flash; the
    // file's bytes (sample.bin) at 0x1FF80, erased bytes everywhere else.
    const Bytes sample = ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    ASSERT_FALSE(sample.empty());
    Bytes expected(0x40000 + 0x1000, 0xFF);
    std::copy(sample.begin(), sample.end(), expected.begin() + 0x1FF80);
    EXPECT_TRUE(ReadFileBytes(file) == expected);
    std::filesystem::remove(file);
}

TEST(FlashFile, AFileThatCannotBeWrittenFailsTheRunAndSaysWhy) {
    const std::string file = ::testing::TempDir() + "pellox-no-such-folder/flash.bin";
    const PelloxRun r = RunPellox({"probe", "--simulate", "--flash-file", file},
                                  MakeInProcessSimulator(sim::SimOptions{}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write the simulated flash to " + file), std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace pellox::testing
