/*
 * Drives the simulated box with raw host bytes and the simulator's command line with argument
 * lists. In the first half Box::Receive takes bytes and returns timed pieces of replies, which
 * Sent() joins for comparison. A box keeps partial frames, fault counters and its log between
 * calls, so a case that needs a fresh count builds its own box. In the second half Parse() feeds
 * ParseSimOptions, and MakeTargetConfig turns the parsed target options into the configuration a
 * target would get.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/box.h"
#include "sim/options.h"
#include "sim/target.h"

namespace pellox {
namespace {

// Joins the pieces and drops their pauses, so a split or delayed reply compares equal to a normal
// one. A test that cares about pieces or timing has to look at the outputs themselves. No output
// gives an empty result.
sim::Bytes Sent(const std::vector<sim::Output>& outputs) {
    sim::Bytes all;
    for (const auto& o : outputs) all.insert(all.end(), o.bytes.begin(), o.bytes.end());
    return all;
}

TEST(SimulatedBox, CutsFramesFromAnyChunkingAndSkipsNoise) {
    sim::BoxSettings settings;
    settings.capacityKb = 0x0800;
    const sim::Bytes probeReply{0x55, 0x06, 0, 0, 1, 0};
    // The capacity 0x0800 travels low byte first, as 00 08; its two bytes differ, so a swapped
    // order would show.
    const sim::Bytes capacityReply{0x55, 0x1D, 2, 0, 0x00, 0x08, 0};
    const sim::Bytes supplyReply{0x55, 0x06, 0, 0, 0, 0};
    // Noise, a probe, the capacity query and a supply frame, fed one byte at a time.
    const sim::Bytes wire{0x13, 0x00, 0xAA, 0x00, 0xAA, 0x1D, 0xAA, 0x30, 0x01, 0x00, 33};
    sim::Box box(settings);
    sim::Bytes replies;
    // Single bytes make the box hold an unfinished frame from one call to the next. The 0x00 in
    // the noise equals the probe's code, but without 0xAA before it, it must bring no reply.
    for (uint8_t b : wire) {
        auto sent = Sent(box.Receive(&b, 1));
        replies.insert(replies.end(), sent.begin(), sent.end());
    }
    sim::Bytes expected = probeReply;
    expected.insert(expected.end(), capacityReply.begin(), capacityReply.end());
    expected.insert(expected.end(), supplyReply.begin(), supplyReply.end());
    EXPECT_EQ(replies, expected);
    // The supply frame's count 01 00 announces one byte, the decimal 33 at the end of the wire
    // bytes.
    EXPECT_EQ(box.PowerOutput(), 33);
    EXPECT_EQ(box.FramesReceived().size(), 3u);
}

TEST(SimulatedBox, UnknownCommandsAndConnectWithoutTargetAreRefusedNotFatal) {
    sim::Box box;
    // An unknown command and a probe in one chunk. The only reply is the probe's, so the box drops
    // the unknown frame silently and still finds the start of the next one.
    const sim::Bytes unknown{0xAA, 0xEE, 0xAA, 0x00};
    EXPECT_EQ(Sent(box.Receive(unknown.data(), unknown.size())),
              (sim::Bytes{0x55, 0x06, 0, 0, 1, 0}));
    const sim::Bytes connect{0xAA, 0x01, 0x02, 0x00, 0x10, 0x00};
    auto reply = Sent(box.Receive(connect.data(), connect.size()));
    ASSERT_EQ(reply.size(), 6u);
    // 0x06 stands here in the accepted probe and supply replies. The test asks only that the
    // refusal differs from it, not for a particular code.
    EXPECT_NE(reply[1], 0x06);
}

TEST(SimulatedBox, FaultsChangeTheReply) {
    using K = sim::Fault::Kind;
    const sim::Bytes probe{0xAA, 0x00};
    struct Case {
        K kind;
        // Counted apart from the bytes, because Sent() would hide the difference between Split and
        // an undisturbed reply.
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
        // The last piece carries the pause: the second one for Split, the only one for Delay.
        // Testing the kind first also keeps back() away from the empty output of NoAnswer.
        if (c.kind == K::Split || c.kind == K::Delay) {
            EXPECT_GT(out.back().pauseBeforeUs, 0);
        }
        // Used once: the next reply is normal.
        EXPECT_EQ(Sent(box.Receive(probe.data(), probe.size())),
                  (sim::Bytes{0x55, 0x06, 0, 0, 1, 0}));
    }
}

// Faults added together each count the replies they match from the start: two or three in
// one run of replies fire at their own positions, whatever order they were added in, and
// the log marks every reply a fault reached (a withheld one as an empty entry).
TEST(SimulatedBox, FaultsAddedTogetherFireEachAtItsOwnPosition) {
    using K = sim::Fault::Kind;
    const sim::Bytes probe{0xAA, 0x00};
    const struct {
        std::vector<std::pair<K, int>> faults;  // kind and position, in the order added
        std::vector<int> spoilt;                // the replies (from 0) that come spoilt
    } cases[] = {
        {{{K::WrongStatus, 2}, {K::WrongMark, 5}}, {2, 5}},
        {{{K::WrongMark, 5}, {K::WrongStatus, 2}}, {2, 5}},
        {{{K::WrongStatus, 1}, {K::NoAnswer, 3}, {K::WrongMark, 4}}, {1, 3, 4}},
        {{{K::NoAnswer, 0}, {K::WrongStatus, 1}, {K::WrongMark, 7}}, {0, 1, 7}},
    };
    for (const auto& c : cases) {
        sim::Box box;
        for (const auto& [kind, position] : c.faults) {
            sim::Fault f;
            f.kind = kind;
            // The number of matching replies let through first, so 2 spoils reply 2 counted from
            // 0. With faults at 2 and 5, the second must also count the reply that the first one
            // spoilt; otherwise it would fire at 6.
            f.after = position;
            f.times = 1;
            box.AddFault(f);
        }
        std::vector<int> spoilt;
        // Ten replies go past the latest position, 7, so a fault that fired more often than its
        // one time would show as well. A withheld reply is empty, differs from the normal one and
        // thus counts as spoilt.
        for (int reply = 0; reply < 10; ++reply) {
            if (Sent(box.Receive(probe.data(), probe.size())) != sim::Bytes{0x55, 0x06, 0, 0, 1, 0})
                spoilt.push_back(reply);
        }
        EXPECT_EQ(spoilt, c.spoilt) << "first fault at " << c.faults[0].second;
        EXPECT_EQ(box.FaultsApplied(), c.faults.size());
        std::size_t marked = 0;
        for (const sim::LogEntry& e : box.Log()) marked += e.fault ? 1 : 0;
        EXPECT_EQ(marked, c.faults.size());
    }
}

// The ID code never shows in the box's log as text: the ID code frames of the targets that
// take one, and the title record of a Load, show it as **.
TEST(SimulatedBox, TheLogMasksTheIdCode) {
    sim::Box box;
    box.AddTarget(
        std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RA6)));
    // Connecting with the group of RA6 comes first, so that the ID code frame reaches a target
    // that takes one.
    const sim::Bytes connect{0xAA, 0x01, 0x02, 0x00, sim::GroupOf(sim::TargetKind::RA6), 0x00};
    box.Receive(connect.data(), connect.size());
    // The count 0x12 is 18: two zero bytes and the 16 bytes of the code, A0 to AF.
    sim::Bytes idCode{0xAA, 0x93, 0x12, 0x00, 0x00, 0x00};
    for (int i = 0; i < 16; ++i) idCode.push_back(static_cast<uint8_t>(0xA0 + i));
    box.Receive(idCode.data(), idCode.size());
    sim::Bytes title{0xAA, 0x21, 0x04, 0x01, 0x00, 0x80, 0xF4, 0xFF};
    // The count 04 01 is 0x0104 = 260 bytes after the four of the head, which makes 264. Behind
    // the next four bytes lie 256 data bytes, and the code sits at offset 128 of them: 8 + 128 =
    // 136.
    title.resize(264, 0xFF);
    for (int i = 0; i < 16; ++i) title[136 + i] = static_cast<uint8_t>(0xA0 + i);
    box.Receive(title.data(), title.size());

    std::vector<std::string> lines;
    for (const sim::LogEntry& e : box.Log())
        if (e.fromHost) lines.push_back(sim::LogLine(e));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(
        lines[1], "<- AA 93 12 00 00 00" + [] {
            std::string stars;
            for (int i = 0; i < 16; ++i) stars += " **";
            return stars;
        }());
    // A5 and AF are code bytes that occur nowhere else in these frames. AA is in the code too, but
    // it opens each frame and so could not be searched for.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("A5"), std::string::npos) << line;
        EXPECT_EQ(line.find("AF"), std::string::npos) << line;
    }
    EXPECT_NE(lines[2].find("F4 FF"), std::string::npos);  // the rest shows
}

}  // namespace
}  // namespace pellox

namespace pellox::sim {
namespace {

// Takes the arguments by value because argv needs writable characters. The program name goes in
// before the pointers are collected, as a later insert could move the strings and leave the
// pointers dangling. No null pointer closes argv, so the parser has to go by the count.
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
    // The end address belongs to the area: 0x0100A130 to 0x0100A16F is 64 bytes, just one block of
    // 64.
    EXPECT_EQ(config.areas[1].end, 0x0100A16Fu);
    EXPECT_EQ(config.areas[1].blockSize, 64u);
    // The reported count is independent of the areas given, here 9 against 2, so a target can
    // announce a number that does not match its list.
    EXPECT_EQ(config.reportedAreaCount, 9);
    EXPECT_EQ(config.idCode[1], 0x11);
    EXPECT_EQ(config.idCode[15], 0xFF);
    EXPECT_TRUE(config.asksIdCode);
    ASSERT_EQ(options.faults.size(), 1u);
    // A status of 0 that was asked for must be kept and not be taken for one that was left out.
    EXPECT_EQ(options.faults[0].status, 0x00);

    // Among these are too few and too many area fields, a type that does not fit a byte (0x100),
    // and options without the target or fault they refer to. The ID code beginning with a minus
    // sign has the right 32 characters, so its length alone does not give it away.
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
    // The messages are compared in full, so rewording one in the parser means changing it here.
    // Several values lie just over a limit: 65536 is one more than 16 bits hold, and ELEVENCHARS
    // has 11 characters where 10 are allowed. 0x1G begins as a valid number, so the whole text has
    // to be read.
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
        {{"--fault", "status:0x162"},
         "bad command code '0x162': two hexadecimal digits, as 62 or 0x62"},
        {{"--fault", "status:6G"}, "bad command code '6G': two hexadecimal digits, as 62 or 0x62"},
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

// A command code is hexadecimal wherever it is written: with or without its 0x.
TEST(SimOptions, AFaultsCommandCodeIsHexadecimal) {
    for (const char* spelled : {"status:62", "status:0x62", "status:0X62"}) {
        SimOptions options;
        std::string error;
        ASSERT_TRUE(Parse({"--fault", spelled}, options, error)) << spelled << ": " << error;
        ASSERT_EQ(options.faults.size(), 1u);
        // Read as decimal, the bare 62 would be 0x3E and fail here.
        EXPECT_EQ(options.faults[0].code, 0x62) << spelled;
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
    // Unlike a command code, this number is hexadecimal because of its 0x: 0x10 is 16.
    EXPECT_EQ(options.faults[0].pauseMs, 16);
    EXPECT_EQ(options.faults[0].after, 0);
    EXPECT_EQ(options.faults[1].kind, Fault::Kind::WrongStatus);
    EXPECT_EQ(options.faults[1].code, 0x62);
    EXPECT_EQ(options.faults[1].status, 0x04);
    EXPECT_EQ(options.faults[1].after, 2);
    // The first fault's pause does not carry over; 20 is what a fault has when none is given. In
    // the same way the first fault's after stays 0, though a later option sets it to 2 for the
    // second.
    EXPECT_EQ(options.faults[1].pauseMs, 20);
    EXPECT_TRUE(options.quiet);
    EXPECT_TRUE(options.help);
    EXPECT_EQ(options.link, "/tmp/box");
    // The rate used when --paced comes without a number. The -h behind it must still be read as an
    // option of its own.
    EXPECT_EQ(options.box.pacedBitRate, 1000000);
}

}  // namespace
}  // namespace pellox::sim
