#include <gtest/gtest.h>

#include "sim/box.h"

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
            EXPECT_GT(out.back().pauseBeforeMs, 0);
        }
        // Used once: the next reply is normal.
        EXPECT_EQ(Sent(box.Receive(probe.data(), probe.size())),
                  (sim::Bytes{0x55, 0x06, 0, 0, 1, 0}));
    }
}

}  // namespace
}  // namespace pellox
