// Replies a target may lawfully send besides the plain ones, each as pellox-sim sends it
// with --lawful-reply: the program connects through it, lists the blocks as the simulated
// target itself lists them, erases two of them and writes a file, and the simulated flash
// holds what was asked for.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "erase_write_fixture.h"
#include "sim/options.h"
#include "support/srecord_text.h"

namespace pellox::testing {
namespace {

struct LawfulCase {
    const char* name;
    std::vector<std::string> args;  // pellox-sim options
    // What the variant leaves in the session, beside the blocks.
    std::function<void(const SessionSettings&)> check;
};

class LawfulReplies : public OperationFixture, public ::testing::WithParamInterface<LawfulCase> {
protected:
    Bytes Flash(uint32_t address, std::size_t length) {
        auto bytes = target->ReadFlash(address, length);
        return bytes ? *bytes : Bytes{};
    }
};

TEST_P(LawfulReplies, ConnectEraseAndWriteThroughIt) {
    std::vector<std::string> args{"pellox-sim"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    sim::SimOptions options;
    std::string error;
    ASSERT_TRUE(sim::ParseSimOptions(static_cast<int>(argv.size()), argv.data(), options, error))
        << error;
    ASSERT_TRUE(Connect(sim::MakeTargetConfig(options.target)));
    EXPECT_TRUE(messages.shown.empty()) << messages.Last();

    // The blocks as the target lists them, in its order.
    const SessionSettings& s = box->settings;
    const auto& table = target->Blocks();
    ASSERT_EQ(s.BlockCount, table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(s.BlockStart[i], table[i].start) << i;
        EXPECT_EQ(s.BlockEnd[i], table[i].end) << i;
    }
    GetParam().check(s);

    // Erase blocks 0 and 1; block 2 keeps its bytes.
    ASSERT_GE(table.size(), 3u);
    for (std::size_t i : {0, 1, 2}) {
        ASSERT_TRUE(target->Preload(table[i].start, Bytes(table[i].end - table[i].start + 1, 0)))
            << i;
    }
    blocks.rows = {0, 1};
    Presenter().Erase();
    ASSERT_TRUE(monitor->Running()) << messages.Last();
    ASSERT_TRUE(RunTimed());
    ASSERT_EQ(messages.Last(), "Erase successfully completed.");
    for (std::size_t i : {0, 1}) {
        const std::size_t size = table[i].end - table[i].start + 1;
        EXPECT_EQ(Flash(table[i].start, size), Bytes(size, 0xFF)) << i;
    }
    EXPECT_EQ(Flash(table[2].start, 16), Bytes(16, 0x00));

    // Write into the erased block 0 and, where the target has one, its data flash.
    const Bytes code = Pattern(0x200, 4);
    const Bytes data = Pattern(0x100, 8);
    std::string file = SRecords(table[0].start, code);
    const bool withData = s.DataFlashEnd != 0;
    if (withData) file += SRecords(s.DataFlashStart, data);
    files.path = WriteTempFile("lawful.mot", file);
    Presenter().Write();
    ASSERT_TRUE(monitor->Running()) << messages.Last();
    ASSERT_TRUE(RunTimed());
    EXPECT_EQ(messages.Last(), "Write successfully completed.");
    EXPECT_EQ(Flash(table[0].start, code.size()), code);
    if (withData) {
        EXPECT_EQ(Flash(s.DataFlashStart, data.size()), data);
    }
    EXPECT_EQ(target->GetState().refused, 0u);
}

// True when an area of the session has its first address above its last.
bool HasReversedArea(const SessionSettings& s) {
    for (std::size_t i = 0; i < s.AreaCount; ++i)
        if (s.Areas[i].Start > s.Areas[i].End) return true;
    return false;
}

const LawfulCase kCases[] = {
    {"data_area_count_rx61x",
     {"--target", "rx61x", "--lawful-reply", "data-area-count"},
     [](const SessionSettings& s) {
         EXPECT_EQ(s.DataFlashStart, 0x00100000u);
         EXPECT_EQ(s.DataFlashEnd, 0x00107FFFu);
         EXPECT_EQ(s.AreaCount, 2);
     }},
    {"data_area_count_rx1xx",
     {"--target", "rx1xx", "--lawful-reply", "data-area-count"},
     [](const SessionSettings& s) {
         EXPECT_EQ(s.DataFlashEnd, 0x00101FFFu);
         EXPECT_EQ(s.RXBlockInfoForm, 0xDD);
     }},
    {"no_user_area_rx61x",
     {"--target", "rx61x", "--lawful-reply", "no-user-area"},
     [](const SessionSettings& s) {
         EXPECT_EQ(s.CodeFlashStart, 0xFFFFFFFFu);
         EXPECT_EQ(s.CodeFlashEnd, 0u);
         ASSERT_EQ(s.AreaCount, 1);  // the data area only
         EXPECT_EQ(s.Areas[0].Type, area_type::kRXData);
     }},
    {"no_user_area_rx1xx_listed",
     {"--target", "rx1xx", "--rx-blocks", "listed", "--lawful-reply", "no-user-area"},
     [](const SessionSettings& s) { EXPECT_EQ(s.CodeFlashEnd, 0u); }},
    {"long_counts_rx61x",
     {"--target", "rx61x", "--lawful-reply", "long-counts"},
     [](const SessionSettings& s) {
         EXPECT_EQ(std::string(s.DeviceName.begin() + 5, s.DeviceName.begin() + 13), "RX631SIM");
         EXPECT_EQ(s.CodeFlashStart, 0xFFF80000u);
         EXPECT_EQ(s.RXBlockInfoForm, 0);
     }},
    // A uniform reply with a count of 29 instead of 25 stays the uniform form.
    {"long_counts_rx1xx_uniform",
     {"--target", "rx1xx", "--lawful-reply", "long-counts"},
     [](const SessionSettings& s) {
         EXPECT_EQ(s.RXBlockInfoForm, 0xDD);
         EXPECT_EQ(s.BlockCount, 128 + 8);
     }},
    {"start_above_end_rx61x",
     {"--target", "rx61x", "--lawful-reply", "start-above-end"},
     [](const SessionSettings& s) {
         EXPECT_TRUE(HasReversedArea(s));
         EXPECT_GT(s.BlockStart[s.BlockCount - 1], s.BlockEnd[s.BlockCount - 1]);
         EXPECT_EQ(s.CodeFlashStart, 0xFFF80000u);
         EXPECT_EQ(s.CodeFlashEnd, 0xFFFFFFFFu);
     }},
    {"start_above_end_rx1xx",
     {"--target", "rx1xx", "--lawful-reply", "start-above-end"},
     [](const SessionSettings& s) { EXPECT_TRUE(HasReversedArea(s)); }},
    {"start_above_end_rx65x",
     {"--target", "rx65x", "--lawful-reply", "start-above-end"},
     [](const SessionSettings& s) {
         EXPECT_TRUE(HasReversedArea(s));
         EXPECT_EQ(s.BlockCount, 32);
     }},
    {"start_above_end_ra6",
     {"--target", "ra6", "--lawful-reply", "start-above-end"},
     [](const SessionSettings& s) {
         EXPECT_TRUE(HasReversedArea(s));
         EXPECT_EQ(s.BlockCount, 8 + 14 + 8);
     }},
    // The last block of each area reaches beyond it, as the listing walks.
    {"part_blocks_rx65x",
     {"--target", "rx65x", "--lawful-reply", "part-blocks"},
     [](const SessionSettings& s) {
         ASSERT_EQ(s.BlockCount, 43);
         EXPECT_EQ(s.BlockStart[42], 0xFFEFE000u);
     }},
    {"part_blocks_ra2",
     {"--target", "ra2", "--lawful-reply", "part-blocks"},
     [](const SessionSettings& s) {
         ASSERT_EQ(s.BlockCount, 8 + 19 + 7);
         EXPECT_EQ(s.BlockEnd[8 + 18], 0x81FFFu);
         EXPECT_EQ(s.BlockEnd[8 + 19 + 6], 0x08001BFFu);
         EXPECT_EQ(s.DataFlashEnd, 0x080019FFu);
     }},
};

INSTANTIATE_TEST_SUITE_P(Variants, LawfulReplies, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every row of the table is tried above on at least one of its kinds, and the simulator
// refuses a row on a kind that cannot give it.
TEST(LawfulReplyOptions, EveryRowIsTriedAndKindsAreChecked) {
    for (const sim::LawfulReplyInfo& row : sim::LawfulReplyTable()) {
        const std::string name = row.name;
        EXPECT_TRUE(std::any_of(std::begin(kCases), std::end(kCases), [&](const LawfulCase& c) {
            return std::find(c.args.begin(), c.args.end(), name) != c.args.end();
        })) << name;
    }
    struct Refused {
        std::vector<std::string> args;
    } refused[] = {
        {{"--target", "rl78", "--lawful-reply", "long-counts"}},
        {{"--target", "rx65x", "--lawful-reply", "no-user-area"}},
        {{"--target", "rx1xx", "--lawful-reply", "no-user-area"}},  // uniform blocks
        {{"--target", "rx61x", "--lawful-reply", "part-blocks"}},
        {{"--target", "ra4", "--area", "0,0,0x3FFF,0x2000", "--lawful-reply", "part-blocks"}},
        {{"--target", "rx61x", "--lawful-reply", "no-such-reply"}},
    };
    for (Refused& r : refused) {
        std::vector<std::string> args{"pellox-sim"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        sim::SimOptions options;
        std::string error;
        EXPECT_FALSE(
            sim::ParseSimOptions(static_cast<int>(argv.size()), argv.data(), options, error))
            << args.back();
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace pellox::testing
