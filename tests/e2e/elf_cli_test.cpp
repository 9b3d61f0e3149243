// ELF files as a toolchain's linker makes them, through pellox image and pellox write: for
// each, the image and the flash are those of the S-record file that objcopy makes of the
// same ELF file, and the flash holds each segment's bytes at its load address.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "sim/pty_simulator.h"
#include "sim/target.h"
#include "support/elf_files.h"
#include "support/false_success.h"
#include "support/process.h"

namespace pellox {
namespace {

using testing::ElfLayout;
using testing::ElfSegmentLayout;
using testing::KnownBytes;
using testing::RunProcess;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPage = 256;

struct Case {
    const char* name;
    ElfLayout elf;
    const char* group;      // as pellox write takes it
    const char* groupCode;  // as pellox image takes it
    sim::TargetKind target;
};

// Little- and big-endian, 32- and 64-bit; segments in two areas (once in falling address
// order), segments followed by memory that is only zero-filled, a segment linked to run
// elsewhere, a segment that ends at the last 32-bit address.
std::vector<Case> Cases() {
    return {
        {"elf32-i386, RL78 code and data flash", testing::Rl78CodeAndDataFlash(), "rl78", "0x10",
         sim::TargetKind::RL78},
        {"elf32-big, RX65x code flash to its last byte", testing::Rx65xToTheLastAddress(), "rx65x",
         "0x22", sim::TargetKind::RX65x},
        {"elf64-x86-64, RA6 data flash before code flash in the file", testing::Ra6DataBeforeCode(),
         "ra6", "0x32", sim::TargetKind::RA6},
        {"elf64-big, RA6 zero-filled memory", testing::Ra6ZeroFilled(), "ra6", "0x32",
         sim::TargetKind::RA6},
    };
}

class ElfCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (sim::TargetKind kind :
             {sim::TargetKind::RL78, sim::TargetKind::RX65x, sim::TargetKind::RA6}) {
            targets[kind] = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(kind));
        }
        simulator.WithBox([this](sim::Box& box) {
            for (auto& [kind, target] : targets) box.AddTarget(target);
        });
        ASSERT_TRUE(simulator.Start());
        char pattern[] = "/tmp/pellox-elf-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // The whole pages that each segment and its zero-filled memory touch.
    static std::vector<std::pair<uint32_t, uint32_t>> Spans(const ElfLayout& elf) {
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        for (const ElfSegmentLayout& s : elf.segments) {
            const uint64_t first = s.address / kPage * kPage;
            const uint64_t end =
                (uint64_t{s.address} + s.bytes.size() + s.zeroFill + kPage - 1) / kPage * kPage;
            spans.emplace_back(static_cast<uint32_t>(first), static_cast<uint32_t>(end - first));
        }
        return spans;
    }
    void Erase(sim::FlashTarget& target, const ElfLayout& elf) {
        for (auto [address, size] : Spans(elf)) {
            ASSERT_TRUE(target.Preload(address, Bytes(size, 0xFF)));
        }
    }
    std::vector<Bytes> Flash(const sim::FlashTarget& target, const ElfLayout& elf) {
        std::vector<Bytes> flash;
        for (auto [address, size] : Spans(elf)) {
            auto bytes = target.ReadFlash(address, size);
            EXPECT_TRUE(bytes) << std::hex << address;
            flash.push_back(bytes.value_or(Bytes{}));
        }
        return flash;
    }
    testing::ProcessResult Write(const Case& c, const std::string& file) {
        return RunProcess(PELLOX_CLI_PATH,
                          {"write", "--group", c.group, "--port", simulator.DevicePath(), file},
                          60000);
    }

    sim::PtySimulator simulator;
    std::map<sim::TargetKind, std::shared_ptr<sim::FlashTarget>> targets;
    std::string dir;
};

TEST_F(ElfCliTest, ImageAndFlashAreThoseOfTheSRecordTwin) {
    int n = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::string elf = testing::MakeElf(dir, "app" + std::to_string(n++), c.elf, &error);
        ASSERT_FALSE(elf.empty()) << error;
        const std::string srec = elf + ".mot";
        ASSERT_TRUE(testing::ElfToSRecords(elf, srec, &error)) << error;

        auto fromElf = RunProcess(PELLOX_CLI_PATH, {"image", elf, "--json", "-g", c.groupCode});
        auto fromSRecords =
            RunProcess(PELLOX_CLI_PATH, {"image", srec, "--json", "-g", c.groupCode});
        EXPECT_EQ(fromElf.exitCode, 0) << fromElf.out << fromElf.err;
        EXPECT_EQ(fromElf.out, fromSRecords.out);
        EXPECT_NE(fromElf.out.find("\"pl\":4294967295,"), std::string::npos) << fromElf.out;

        sim::FlashTarget& target = *targets.at(c.target);
        Erase(target, c.elf);
        auto wrote = Write(c, elf);
        ASSERT_EQ(wrote.exitCode, 0) << wrote.err;
        EXPECT_NE(wrote.err.find("Write successfully completed."), std::string::npos);
        const std::vector<Bytes> flash = Flash(target, c.elf);
        // Each segment's bytes at its load address; its zero-filled memory left erased.
        for (const ElfSegmentLayout& s : c.elf.segments) {
            EXPECT_EQ(target.ReadFlash(s.address, s.bytes.size()), s.bytes)
                << testing::kFalseSuccess;
            if (s.zeroFill) {
                EXPECT_EQ(target.ReadFlash(s.address + s.bytes.size(), s.zeroFill),
                          Bytes(s.zeroFill, 0xFF));
            }
        }

        Erase(target, c.elf);
        auto wroteSRecords = Write(c, srec);
        ASSERT_EQ(wroteSRecords.exitCode, 0) << wroteSRecords.err;
        EXPECT_EQ(Flash(target, c.elf), flash);
    }
}

// A damaged file stops before the box is asked for anything that changes the target, with
// the message that names the fault; --check lists it and exits with 1.
TEST_F(ElfCliTest, ABadFileIsNamedAndNotWritten) {
    std::string error;
    const Case c = Cases()[0];
    const std::string elf = testing::MakeElf(dir, "app", c.elf, &error);
    ASSERT_FALSE(elf.empty()) << error;
    std::filesystem::resize_file(elf, 70);  // within the program headers
    auto wrote = Write(c, elf);
    EXPECT_EQ(wrote.exitCode, 1);
    EXPECT_NE(wrote.err.find("ELF file is cut short! Its program headers end at byte 116; the "
                             "file has 70."),
              std::string::npos)
        << wrote.err;
    for (const auto& frame : simulator.FramesReceived()) {
        ASSERT_FALSE(frame.bytes.size() > 1 && frame.bytes[1] == 0x62) << "a page was written";
    }

    auto check = RunProcess(PELLOX_CLI_PATH, {"image", "--check", elf});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.out,
              "ELF file is cut short! Its program headers end at byte 116; the file has 70.\n");
    const std::string good = testing::MakeElf(dir, "good", c.elf, &error);
    auto clean = RunProcess(PELLOX_CLI_PATH, {"image", "--check", "--json", good});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.out, "{\"ok\":true,\"problems\":[]}\n");
    auto tooSmall =
        RunProcess(PELLOX_CLI_PATH, {"image", "--check", "--json", "--capacity", "0", good});
    EXPECT_EQ(tooSmall.exitCode, 1);
    EXPECT_NE(tooSmall.out.find("CodeSize Over! (segment 0, addresses 0x00000000-0x000003BF)"),
              std::string::npos)
        << tooSmall.out;
}

}  // namespace
}  // namespace pellox
