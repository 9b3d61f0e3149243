#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/box.h"
#include "sim/options.h"

namespace pellox {
namespace {

sim::Bytes Sent(const std::vector<sim::Output>& outputs) {
    sim::Bytes all;
    for (const auto& o : outputs) all.insert(all.end(), o.bytes.begin(), o.bytes.end());
    return all;
}

TEST(SimulatedBox, CutsFramesFromAnyChunkingAndSkipsNoise) {
    sim::BoxSettings settings;
    settings.capacityKb = 0x0800;
    const sim::Bytes probeReply{0x55, 0x06, 0, 0, 1, 0};
    const sim::Bytes capacityReply{0x55, 0x1D, 2, 0, 0x00, 0x08, 0};
    const sim::Bytes supplyReply{0x55, 0x06, 0, 0, 0, 0};
    // Noise, a probe, the capacity query and a supply frame, fed one byte at a time.
    const sim::Bytes wire{0x13, 0x00, 0xAA, 0x00, 0xAA, 0x1D, 0xAA, 0x30, 0x01, 0x00, 33};
    sim::Box box(settings);
    sim::Bytes replies;
    for (uint8_t b : wire) {
        auto sent = Sent(box.Receive(&b, 1));
        replies.insert(replies.end(), sent.begin(), sent.end());
    }
    sim::Bytes expected = probeReply;
    expected.insert(expected.end(), capacityReply.begin(), capacityReply.end());
    expected.insert(expected.end(), supplyReply.begin(), supplyReply.end());
    EXPECT_EQ(replies, expected);
    EXPECT_EQ(box.PowerOutput(), 33);
    EXPECT_EQ(box.FramesReceived().size(), 3u);
}

TEST(SimulatedBox, UnknownCommandsAndConnectWithoutTargetAreRefusedNotFatal) {
    sim::Box box;
    const sim::Bytes unknown{0xAA, 0xEE, 0xAA, 0x00};
    EXPECT_EQ(Sent(box.Receive(unknown.data(), unknown.size())),
              (sim::Bytes{0x55, 0x06, 0, 0, 1, 0}));
    const sim::Bytes connect{0xAA, 0x01, 0x02, 0x00, 0x10, 0x00};
    auto reply = Sent(box.Receive(connect.data(), connect.size()));
    ASSERT_EQ(reply.size(), 6u);
    EXPECT_NE(reply[1], 0x06);
}

TEST(SimulatedBox, FaultsChangeTheReply) {
    using K = sim::Fault::Kind;
    const sim::Bytes probe{0xAA, 0x00};
    struct Case {
        K kind;
        std::size_t pieces;
        sim::Bytes bytes;
    } cases[] = {
        {K::NoAnswer, 0, {}},
        {K::WrongStatus, 1, {0x55, 0x15, 0, 0, 1, 0}},
        {K::WrongMark, 1, {0x00, 0x06, 0, 0, 1, 0}},
        {K::Split, 2, {0x55, 0x06, 0, 0, 1, 0}},
        {K::StrayBefore, 1, {0x00, 0x55, 0x06, 0, 0, 1, 0}},
        {K::Delay, 1, {0x55, 0x06, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        sim::Box box;
        sim::Fault f;
        f.kind = c.kind;
        f.times = 1;
        box.AddFault(f);
        auto out = box.Receive(probe.data(), probe.size());
        EXPECT_EQ(out.size(), c.pieces) << static_cast<int>(c.kind);
        EXPECT_EQ(Sent(out), c.bytes) << static_cast<int>(c.kind);
        if (c.kind == K::Split || c.kind == K::Delay) {
            EXPECT_GT(out.back().pauseBeforeUs, 0);
        }
        // Used once: the next reply is normal.
        EXPECT_EQ(Sent(box.Receive(probe.data(), probe.size())),
                  (sim::Bytes{0x55, 0x06, 0, 0, 1, 0}));
    }
}

}  // namespace
}  // namespace pellox

namespace pellox::sim {
namespace {

bool Parse(std::vector<std::string> args, SimOptions& options, std::string& error) {
    args.insert(args.begin(), "pellox-sim");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ParseSimOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(SimOptions, AreasAreaCountIdCodeAndFaultStatusOfAreaTargets) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(
        Parse({"--target", "ra4", "--area", "0,0,0xFFFF,0x2000", "--area",
               "2,0x0100A130,0x0100A16F,64", "--area-count", "9", "--target-id-code",
               "00112233445566778899AABBCCDDEEFF", "--fault", "status:0x01", "--fault-status", "0"},
              options, error))
        << error;
    const TargetConfig config = MakeTargetConfig(options.target);
    ASSERT_EQ(config.areas.size(), 2u);
    EXPECT_EQ(config.areas[1].type, 2);
    EXPECT_EQ(config.areas[1].end, 0x0100A16Fu);
    EXPECT_EQ(config.areas[1].blockSize, 64u);
    EXPECT_EQ(config.reportedAreaCount, 9);
    EXPECT_EQ(config.idCode[1], 0x11);
    EXPECT_EQ(config.idCode[15], 0xFF);
    EXPECT_TRUE(config.asksIdCode);
    ASSERT_EQ(options.faults.size(), 1u);
    EXPECT_EQ(options.faults[0].status, 0x00);

    const std::vector<std::vector<std::string>> refused = {
        {"--target", "rx65x", "--area", "0,0,0xFFFF"},
        {"--target", "rx65x", "--area", "0,0,0xFFFF,1,2"},
        {"--target", "rx65x", "--area", "0x100,0,0xFFFF,1"},
        {"--target", "rx65x", "--target-id-code", "1234"},
        {"--target", "rx65x", "--target-id-code", "-1112233445566778899AABBCCDDEEFF"},
        {"--target", "rl78", "--no-id-code"},
        {"--area-count", "3"},
        {"--fault-status", "0"},
    };
    for (const auto& args : refused) {
        SimOptions o;
        error.clear();
        EXPECT_FALSE(Parse(args, o, error)) << args.back();
        EXPECT_FALSE(error.empty()) << args.back();
    }
    SimOptions rx;
    ASSERT_TRUE(Parse({"--target", "rx65x", "--no-id-code"}, rx, error)) << error;
    EXPECT_FALSE(MakeTargetConfig(rx.target).asksIdCode);
}

// The command line of pellox-sim: what a wrong one is told, and settings taken in order.
TEST(SimOptions, WrongCommandLinesSayWhatIsWrong) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--quiet", "stray"}, "unknown option 'stray'"},
        {{"--capacity"}, "--capacity needs a value"},
        {{"--link"}, "--link needs a path"},
        {{"--capacity", "65536"}, "bad value '65536' for --capacity"},
        {{"--firmware-ready", "0x1G"}, "bad value '0x1G' for --firmware-ready"},
        {{"--fault-pause", "5"}, "--fault-pause follows a --fault"},
        {{"--fault", "loud"}, "unknown fault 'loud'"},
        {{"--target", "rl79"}, "unknown target 'rl79'"},
        {{"--device-name", "ELEVENCHARS"}, "--device-name takes at most 10 characters"},
        {{"--target", "rx65x", "--no-data-area"},
         "--rx-blocks, --no-data-area and --refused-device-first describe rx1xx and rx61x "
         "targets"},
    };
    for (const auto& c : cases) {
        SimOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, options, error)) << c.args.front();
        EXPECT_EQ(error, c.error) << c.args.front();
    }
}

TEST(SimOptions, FaultSettingsRefineTheFaultBeforeThem) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(Parse(
        {"--fault", "delay", "--fault-pause", "0x10", "--quiet", "--fault", "status:0x62",
         "--fault-status", "0x04", "--fault-after", "2", "--link", "/tmp/box", "--paced", "-h"},
        options, error))
        << error;
    ASSERT_EQ(options.faults.size(), 2u);
    EXPECT_EQ(options.faults[0].kind, Fault::Kind::Delay);
    EXPECT_EQ(options.faults[0].pauseMs, 16);
    EXPECT_EQ(options.faults[0].after, 0);
    EXPECT_EQ(options.faults[1].kind, Fault::Kind::WrongStatus);
    EXPECT_EQ(options.faults[1].code, 0x62);
    EXPECT_EQ(options.faults[1].status, 0x04);
    EXPECT_EQ(options.faults[1].after, 2);
    EXPECT_EQ(options.faults[1].pauseMs, 20);
    EXPECT_TRUE(options.quiet);
    EXPECT_TRUE(options.help);
    EXPECT_EQ(options.link, "/tmp/box");
    EXPECT_EQ(options.box.pacedBitRate, 1000000);
}

}  // namespace
}  // namespace pellox::sim
