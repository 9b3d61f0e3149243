// pellox erase and pellox write as a user runs them, against a simulated box of this test
// whose flash the test reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "support/cli_box.h"
#include "support/false_success.h"
#include "support/srecord_text.h"
#include "support/test_files.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Has;
using testing::kSupplyOff;
using testing::RunProcess;

class CliOperationTest : public testing::CliBoxTest {
protected:
    void SetUp() override { Start(); }
};

TEST_F(CliOperationTest, EraseTheListedBlocks) {
    for (std::size_t b : {2, 3, 7, 8, 10, 11, 12}) Fill(b, 0x00);
    auto r = Run({"erase", "--blocks", "3,7,10-11"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "Erase successfully completed.")) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_TRUE(Holds(3, 0xFF) && Holds(7, 0xFF) && Holds(10, 0xFF) && Holds(11, 0xFF));
    EXPECT_TRUE(Holds(2, 0x00) && Holds(8, 0x00) && Holds(12, 0x00));
    EXPECT_EQ(LastFrame(), kSupplyOff);
}

TEST_F(CliOperationTest, EraseAllWithJson) {
    const std::size_t n = target->Blocks().size();
    for (std::size_t b = 0; b < n; ++b) Fill(b, 0x5A);
    auto r = Run({"erase", "--all", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out,
                    "{\"ok\":true,\"message\":\"Erase successfully "
                    "completed.\",\"disconnect\":null,\"blocks\":[0,1,2,"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "," + std::to_string(n - 1) + "]}")) << r.out;
    for (std::size_t b = 0; b < n; ++b) EXPECT_TRUE(Holds(b, 0xFF)) << b;
}

TEST_F(CliOperationTest, EraseBadUsageExitsWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"erase"},
        {"erase", "--all", "--blocks", "1"},
        {"erase", "--blocks", "3,,7"},
        {"erase", "--blocks", "7-3"},
        {"erase", "--blocks", "x"},
        {"erase", "--blocks", "2000"},
        {"erase", "--blocks"},
        {"erase", "--all", "--bogus"},
    };
    for (const auto& args : cases) {
        auto r = RunProcess(PELLOX_CLI_PATH, args);
        EXPECT_EQ(r.exitCode, 2) << args.back() << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_TRUE(simulator->FramesReceived().empty());
    // A block the target does not have is found out after connecting; it disconnects.
    auto r = Run({"erase", "--blocks", "1,300"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Has(r.err, "the target has 260 blocks (0 to 259); there is no block 300")) << r.err;
    EXPECT_EQ(LastFrame(), kSupplyOff);
}

TEST_F(CliOperationTest, AFailedEraseExitsWithOneAndDisconnects) {
    sim::Fault wrong;
    wrong.kind = sim::Fault::Kind::WrongStatus;
    wrong.code = 0x61;
    simulator->AddFault(wrong);
    auto r = Run({"erase", "--blocks", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Has(r.err, "Erase error!")) << r.err;
    EXPECT_EQ(LastFrame(), kSupplyOff);
}

TEST_F(CliOperationTest, WriteAFile) {
    auto r = Run({"write", PELLOX_TEST_DATA_DIR "/image/objcopy.hex"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "Write successfully completed.")) << r.err;
    Bytes sample = testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    auto flash = target->ReadFlash(0x1FF80, sample.size());
    ASSERT_TRUE(flash);
    EXPECT_EQ(*flash, sample) << testing::kFalseSuccess;
    EXPECT_EQ(LastFrame(), kSupplyOff);

    auto json = Run({"write", PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"ok\":true,\"message\":\"Write successfully "
              "completed.\",\"disconnect\":null,\"pages\":12}\n");
}

// Every spelling of the options that a user may type: the value joined with '=' or in the
// next word, the short forms, bundled flags, options before or after the file. Each run
// must reach the box and write the whole file.
TEST_F(CliOperationTest, OptionsInEveryConventionalSpelling) {
    const std::string dev = simulator->DevicePath();
    const std::string file = PELLOX_TEST_DATA_DIR "/image/objcopy.hex";
    const Bytes sample = testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    const std::vector<std::vector<std::string>> lines = {
        {"write", "--port", dev, file},
        {"write", "--port=" + dev, file},
        {"write", "-p", dev, file},
        {"write", file, "-p", dev},
        {"write", "--group=rl78", "-p", dev, "--port", "/dev/nonexistent-pellox", file},
        {"write", "-jp", dev, file},
    };
    for (const auto& line : lines) {
        std::string spelled;
        for (const auto& word : line) spelled += word + " ";
        SCOPED_TRACE(spelled);
        ASSERT_TRUE(target->Preload(0x1FF80, Bytes(sample.size(), 0xFF)));  // erased
        auto r = RunProcess(PELLOX_CLI_PATH, line, 60000);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(target->ReadFlash(0x1FF80, sample.size()), sample) << testing::kFalseSuccess;
    }
    // Bundled short flags with a joined value, and a missing value named in the error.
    auto erase = RunProcess(PELLOX_CLI_PATH, {"erase", "-jp", dev, "--blocks=3,7"}, 60000);
    EXPECT_EQ(erase.exitCode, 0) << erase.err;
    EXPECT_TRUE(Has(erase.out, "\"blocks\":[3,7]")) << erase.out;
    auto missing = RunProcess(PELLOX_CLI_PATH, {"write", file, "--port"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(Has(missing.err, "--port")) << missing.err;
    auto version = RunProcess(PELLOX_CLI_PATH, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(Has(version.out, "pellox ")) << version.out;
}

TEST_F(CliOperationTest, WriteUsageAndFailures) {
    EXPECT_EQ(RunProcess(PELLOX_CLI_PATH, {"write"}).exitCode, 2);
    EXPECT_EQ(RunProcess(PELLOX_CLI_PATH, {"write", "/nonexistent/image.mot"}).exitCode, 2);
    EXPECT_EQ(RunProcess(PELLOX_CLI_PATH, {"write", "a.mot", "b.mot"}).exitCode, 2);
    EXPECT_TRUE(simulator->FramesReceived().empty());

    sim::Fault wrong;
    wrong.kind = sim::Fault::Kind::WrongStatus;
    wrong.code = 0x62;
    simulator->AddFault(wrong);
    auto r = Run({"write", PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Has(r.err, "Write error!")) << r.err;
    EXPECT_TRUE(Has(r.out, "{\"ok\":false,\"message\":\"Write error!\"")) << r.out;
    EXPECT_EQ(LastFrame(), kSupplyOff);
}

}  // namespace
}  // namespace pellox

namespace pellox {
namespace {

// RX65x-RX72x and RA targets beside the RL78 one: the group chosen on the command line
// picks the target, whose areas Connect reads.
TEST_F(CliOperationTest, AreaTargetsInfoEraseAndWrite) {
    auto rx =
        std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RX65x));
    auto ra = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RA6));
    simulator->WithBox([&](sim::Box& box) {
        box.AddTarget(rx);
        box.AddTarget(ra);
    });

    auto info = Run({"info", "--group", "rx65x"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out.rfind("MCU Type: RX Group\t\n"
                             "Code Flash Start Address:\t0xFFF00000\n"
                             "Code Flash End Address:\t0xFFFFFFFF\n"
                             "Data Flash Start Address:\t0x100000\n"
                             "Data Flash End Address:\t0x107FFF\n"
                             "Blocks: 32\n",
                             0),
              0u)
        << info.out;

    const sim::SimBlock b = ra->Blocks().at(1);
    ASSERT_TRUE(ra->Preload(b.start, Bytes(b.end - b.start + 1, 0x00)));
    auto erase = Run({"erase", "--group", "ra6", "--blocks", "1"});
    ASSERT_EQ(erase.exitCode, 0) << erase.err;
    EXPECT_EQ(*ra->ReadFlash(b.start, b.end - b.start + 1), Bytes(b.end - b.start + 1, 0xFF));

    auto write = Run({"write", "--group", "ra6", PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot"});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    Bytes sample = testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    auto flash = ra->ReadFlash(0x1FF80, sample.size());
    ASSERT_TRUE(flash);
    EXPECT_EQ(*flash, sample);
    EXPECT_EQ(LastFrame(), kSupplyOff);

    // The simulated box of the program itself serves the group too.
    auto own = RunProcess(
        PELLOX_CLI_PATH,
        {"write", "--simulate", "--group", "ra6", PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot"},
        60000);
    EXPECT_EQ(own.exitCode, 0) << own.err;
    EXPECT_TRUE(Has(own.err, "Write successfully completed.")) << own.err;
}

// An image with data outside the target's flash: refused with its ranges before anything
// is written (the target disconnected), unless --allow-outside-flash says to go on.
TEST_F(CliOperationTest, DataOutsideTheFlashIsRefusedUnlessAllowed) {
    const std::string path = ::testing::TempDir() + "pellox_outside.mot";
    // 16 bytes at 0x0100 (code flash) and 16 at 0x50000 (past the code flash, before the data
    // flash of the default RL78 target).
    std::ofstream(path) << testing::SRecords(0x0100, testing::Pattern(16, 1))
                        << testing::SRecords(0x50000, testing::Pattern(16, 2));
    auto r = Run({"write", path});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The block of 1 KB that the RL78 layout gives the data.
    EXPECT_TRUE(Has(r.err,
                    "The image has data outside the target's flash: "
                    "0x00050000-0x000503FF"))
        << r.err;
    EXPECT_TRUE(Has(r.err, "--allow-outside-flash")) << r.err;
    auto frames = simulator->FramesReceived();
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(),
                             [](const sim::Frame& f) { return f.code == 0x62; }));
    EXPECT_EQ(LastFrame(), kSupplyOff);

    // Allowed, the pages go out; this target itself refuses the one beyond its flash.
    r = Run({"write", path, "--allow-outside-flash", "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(Has(r.out, "\"message\":\"Write error!\"")) << r.out;
    EXPECT_EQ(target->ReadFlash(0x0100, 16), testing::Pattern(16, 1));
    std::remove(path.c_str());
}

}  // namespace
}  // namespace pellox
