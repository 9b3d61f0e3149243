// pellox info, erase and write with the RX1xx-RX2xx and RX61x-RX64x groups, against a
// simulated box of this test whose flash the test reads back.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "support/cli_box.h"

namespace pellox {
namespace {

using testing::Has;
using testing::RunProcess;
using Bytes = std::vector<uint8_t>;

class RXCliTest : public testing::CliBoxTest {};

TEST_F(RXCliTest, InfoEraseAndWriteAnRX61xTarget) {
    Start(sim::TargetConfig::Default(sim::TargetKind::RX61x));
    auto info = Run({"info", "--group", "rx61x"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(Has(info.out, "MCU Type:RX\t")) << info.out;
    EXPECT_TRUE(Has(info.out, "Code Flash Start Address:\t0xFFF80000\n")) << info.out;
    EXPECT_TRUE(Has(info.out, "EB1\t0xFFFF8000\t0xFFFFBFFF")) << info.out;

    // One S-record line of 16 bytes at the top of the code flash.
    const std::string path = ::testing::TempDir() + "pellox_rx_cli.mot";
    std::ofstream(path) << "S315FFFFFFF0F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF85\n"
                           "S70500000000FA\n";
    auto write = Run({"write", "--group", "rx61x", path});
    std::remove(path.c_str());
    ASSERT_EQ(write.exitCode, 0) << write.err;
    auto top = target->ReadFlash(0xFFFFFFF0, 16);
    ASSERT_TRUE(top);
    EXPECT_EQ(*top, (Bytes{0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB,
                           0xFC, 0xFD, 0xFE, 0xFF}));

    auto erase = Run({"erase", "--group", "rx61x", "--blocks", "0"});
    ASSERT_EQ(erase.exitCode, 0) << erase.err;
    EXPECT_EQ(*target->ReadFlash(0xFFFFFFF0, 16), Bytes(16, 0xFF));
}

// 300 blocks described uniformly to an RX61x-RX64x target, whose erase frames carry one
// byte: block 255 is refused before anything is erased, block 254 is erased.
TEST_F(RXCliTest, BlocksFrom255OnAreRefusedWhereTheFrameNamesThemInOneByte) {
    auto c = sim::TargetConfig::Default(sim::TargetKind::RX61x);
    c.areas = {{sim::sim_area::kCode, 0xFFED4000, 0xFFFFFFFF, 0x1000}};
    c.rxUniform = sim::SimUniformBlocks{0x1000, 300, 0, 0};
    c.blocks = sim::UniformBlocks(0xFFFFFFFF, 0x1000, 300, 0, 0, 0);
    Start(c);
    auto refused = Run({"erase", "--group", "rx61x", "--blocks", "254,255"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(Has(refused.err, "Block EB255 cannot be erased")) << refused.err;
    EXPECT_TRUE(Frames(0x12).empty());
    auto all = Run({"erase", "--group", "rx61x", "--all"});
    EXPECT_EQ(all.exitCode, 1);
    EXPECT_TRUE(Frames(0x12).empty());

    auto ok = Run({"erase", "--group", "rx61x", "--blocks", "254"});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(Frames(0x12), (std::vector<Bytes>{{0xAA, 0x12, 0x01, 0x00, 0xFE, 0x01},
                                                {0xAA, 0x12, 0x01, 0x00, 0xFF, 0x01}}));
}

}  // namespace
}  // namespace pellox
