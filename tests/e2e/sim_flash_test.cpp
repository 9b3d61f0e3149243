// The simulated targets: every erase and write frame form lands on the right flash
// addresses, refusals come back as a non-06 status, and nothing a host sends can make the
// box read past its buffers. Driven through sim::Box directly (the bytes a pseudo-terminal
// would carry), plus one run over a real pseudo-terminal for the page-programming time.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "core/clock.h"
#include "link/exchange.h"
#include "sim/box.h"
#include "sim/flash.h"
#include "sim/target.h"
#include "support/sim_fixture.h"

namespace pellox {
namespace {

using sim::Bytes;
using sim::TargetKind;

Bytes Sent(const std::vector<sim::Output>& outputs) {
    Bytes all;
    for (const auto& o : outputs) all.insert(all.end(), o.bytes.begin(), o.bytes.end());
    return all;
}

// AA code count(LE16) payload [extra]: `extra` bytes follow that the count does not cover.
Bytes Cmd(uint8_t code, Bytes payload, Bytes extra = {}) {
    Bytes f{0xAA, code, static_cast<uint8_t>(payload.size()),
            static_cast<uint8_t>(payload.size() >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    f.insert(f.end(), extra.begin(), extra.end());
    return f;
}
Bytes Short(uint8_t code) {
    return {0xAA, code};
}

Bytes BE(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
Bytes LE(uint32_t v, int n = 4) {
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return b;
}
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Pattern(std::size_t n, uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}
// An RX/RA data frame: count n + 4, big-endian address, data.
Bytes DataFrame(uint8_t code, uint32_t address, const Bytes& data) {
    return Cmd(code, Cat(BE(address), data));
}

const Bytes kAck{0x55, 0x06, 0, 0, 0, 0};

class Rig {
public:
    explicit Rig(sim::TargetConfig config)
        : target(std::make_shared<sim::FlashTarget>(std::move(config))) {
        box.AddTarget(target);
    }
    Bytes Send(const Bytes& frame) { return Sent(box.Receive(frame.data(), frame.size())); }
    // Sends a frame and expects a 6-byte reply; returns its status byte.
    int Status(const Bytes& frame) {
        Bytes r = Send(frame);
        if (r.size() != 6 || r[0] != 0x55) return -1;
        return r[1];
    }
    bool Connect() {
        uint8_t mode = target->Config().kind == TargetKind::RL78G10 ? 1 : 0;
        return Status(Cmd(0x01, {sim::GroupOf(target->Config().kind), mode})) == 0x06;
    }
    Bytes Flash(uint32_t address, std::size_t n) {
        return target->ReadFlash(address, n).value_or(Bytes{});
    }

    sim::Box box;
    std::shared_ptr<sim::FlashTarget> target;
};

TEST(SimFlashMemory, ErasesProgramsLikeNorFlashAndRefusesOutsideItsRegions) {
    sim::FlashMemory flash;
    ASSERT_TRUE(flash.AddRegion(0x1000, 0x1FFF));
    ASSERT_TRUE(flash.AddRegion(0xFFFFFF00, 0xFFFFFFFF));
    EXPECT_FALSE(flash.AddRegion(0x1800, 0x27FF));  // overlaps
    EXPECT_FALSE(flash.AddRegion(0x3000, 0x2FFF));  // reversed

    EXPECT_EQ(*flash.Read(0x1000, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    const Bytes a{0xF0, 0x0F, 0x55, 0xAA};
    ASSERT_TRUE(flash.Program(0x1000, a.data(), a.size()));
    EXPECT_EQ(*flash.Read(0x1000, 4), a);
    // A second program without an erase can only clear bits.
    const Bytes b{0x0F, 0x0F, 0xFF, 0x00};
    ASSERT_TRUE(flash.Program(0x1000, b.data(), b.size()));
    EXPECT_EQ(*flash.Read(0x1000, 4), (Bytes{0x00, 0x0F, 0x55, 0x00}));
    ASSERT_TRUE(flash.Erase(0x1000, 0x1003));
    EXPECT_EQ(*flash.Read(0x1000, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));

    // Ranges that leave a region, cross two, or run past 0xFFFFFFFF are refused whole.
    EXPECT_FALSE(flash.Program(0x1FFE, a.data(), a.size()));
    EXPECT_EQ(*flash.Read(0x1FFE, 2), (Bytes{0xFF, 0xFF}));
    EXPECT_FALSE(flash.Read(0x0FFF, 2));
    EXPECT_FALSE(flash.Read(0xFFFFFFFE, 4));
    EXPECT_FALSE(flash.Erase(0x1FFF, 0x2000));
    EXPECT_FALSE(flash.Read(0x1000, 0));
    EXPECT_TRUE(flash.Program(0xFFFFFFFC, a.data(), a.size()));
    EXPECT_EQ(*flash.Read(0xFFFFFFFC, 4), a);
}

TEST(SimTargets, DefaultBlockTablesFollowTheHostsDerivations) {
    // RL78: 1 KB code blocks, or 2 KB for the device code 10 00 0A; data blocks from 0xF1000.
    auto rl78 = sim::TargetConfig::Default(TargetKind::RL78);
    auto blocks = sim::RL78Blocks(rl78);
    ASSERT_EQ(blocks.size(), 256u + 4u);
    EXPECT_EQ(blocks[3], (sim::SimBlock{0xC00, 0xFFF}));
    EXPECT_EQ(blocks[256], (sim::SimBlock{0xF1000, 0xF13FF}));
    EXPECT_EQ(blocks[259], (sim::SimBlock{0xF1C00, 0xF1FFF}));
    rl78.deviceCode = sim::kRL78TwoKbDeviceCode;
    rl78.codeFlashEnd = 0x1FFFF;
    rl78.dataFlashEnd = 0;
    blocks = sim::RL78Blocks(rl78);
    ASSERT_EQ(blocks.size(), 64u);
    EXPECT_EQ(blocks[63], (sim::SimBlock{0x1F800, 0x1FFFF}));

    // RX65x-RX72x: code areas from the top down; the data and extra areas add no blocks.
    blocks = sim::BlocksFromAreas(TargetKind::RX65x,
                                  sim::TargetConfig::Default(TargetKind::RX65x).areas);
    ASSERT_EQ(blocks.size(), 32u);
    EXPECT_EQ(blocks.front(), (sim::SimBlock{0xFFFF8000, 0xFFFFFFFF}));
    EXPECT_EQ(blocks.back(), (sim::SimBlock{0xFFF00000, 0xFFF07FFF}));
    // An area that starts at 0 ends the downward listing at 0 rather than wrapping.
    blocks = sim::BlocksFromAreas(TargetKind::RX65x, {{0, 0x0, 0x7FFF, 0x4000}});
    EXPECT_EQ(blocks, (std::vector<sim::SimBlock>{{0x4000, 0x7FFF}, {0x0, 0x3FFF}}));

    // RA: 8 + 14 code blocks upward, the 64-byte data blocks listed in 1 KB units.
    blocks =
        sim::BlocksFromAreas(TargetKind::RA4, sim::TargetConfig::Default(TargetKind::RA4).areas);
    ASSERT_EQ(blocks.size(), 22u + 8u);
    EXPECT_EQ(blocks[8], (sim::SimBlock{0x10000, 0x17FFF}));
    EXPECT_EQ(blocks[22], (sim::SimBlock{0x08000000, 0x080003FF}));
    // A block size of 0 lists nothing instead of looping.
    EXPECT_TRUE(sim::BlocksFromAreas(TargetKind::RA2, {{0, 0x0, 0xFFFF, 0}}).empty());

    // RX uniform form: S = 0x4000, C = 2 from 0xFFFFFFFF.
    blocks = sim::UniformBlocks(0xFFFFFFFF, 0x4000, 2, 0, 0, 0);
    EXPECT_EQ(blocks,
              (std::vector<sim::SimBlock>{{0xFFFFC000, 0xFFFFFFFF}, {0xFFFF8000, 0xFFFFBFFF}}));
}

// Each kind is played by its family and variant: it knows the frames of its own family only,
// in their own lengths, and answers the connect frame of its own group only.
TEST(SimTargets, EachKindKnowsTheFramesOfItsFamilyOnly) {
    using L = std::optional<std::size_t>;
    const struct {
        TargetKind kind;
        L signature60, bitRate63, eraseByNumber12, signature70, signature90;
    } cases[] = {
        {TargetKind::RL78, 2, 6, {}, {}, {}},   {TargetKind::RL78G10, 2, {}, {}, {}, {}},
        {TargetKind::RX1xx, {}, {}, 5, {}, {}}, {TargetKind::RX61x, {}, {}, 6, {}, {}},
        {TargetKind::RX65x, {}, {}, {}, 2, {}}, {TargetKind::RA2, {}, {}, {}, {}, 2},
        {TargetKind::RA4, {}, {}, {}, {}, 2},   {TargetKind::RA6, {}, {}, {}, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sim::TargetKindName(c.kind));
        sim::FlashTarget target(sim::TargetConfig::Default(c.kind));
        EXPECT_EQ(target.FrameLength(0x60, 0), c.signature60);
        EXPECT_EQ(target.FrameLength(0x63, 2), c.bitRate63);
        EXPECT_EQ(target.FrameLength(0x12, 1), c.eraseByNumber12);
        EXPECT_EQ(target.FrameLength(0x70, 0), c.signature70);
        EXPECT_EQ(target.FrameLength(0x90, 0), c.signature90);
        // No frame of any family carries more than 260 bytes after its count.
        EXPECT_FALSE(target.FrameLength(0x62, 261));
        EXPECT_FALSE(target.FrameLength(0x97, 261));
        for (const auto& other : cases) {
            if (sim::GroupOf(other.kind) == sim::GroupOf(c.kind)) continue;
            EXPECT_FALSE(target.Connect(sim::GroupOf(other.kind), 0))
                << sim::TargetKindName(other.kind);
        }
        EXPECT_TRUE(target.Connect(sim::GroupOf(c.kind), 0));
    }
}

TEST(SimTargets, RL78AnswersTheConnectSequenceFromItsSignatureSettings) {
    sim::TargetConfig config = sim::TargetConfig::Default(TargetKind::RL78);
    config.deviceCode = {0x10, 0x00, 0x0A};
    config.deviceName = "ABCDEFGHIJ";
    config.codeFlashEnd = 0x1FFFF;
    config.dataFlashEnd = 0xF1FFF;
    Rig rig(config);
    EXPECT_EQ(rig.Status(Short(0x60)), -1) << "nothing answers before the connect frame";
    EXPECT_EQ(rig.Status(Cmd(0x01, {0x11, 0x01})), 0x15) << "another group is refused";
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(rig.Status(Cmd(0x63, {0x04, 0x80})), 0x06);
    EXPECT_EQ(rig.target->GetState().bitRate, 115200u);
    EXPECT_EQ(rig.Status(Cmd(0x63, {0x04, 0x81})), 0x15);
    Bytes sig = rig.Send(Short(0x60));
    ASSERT_EQ(sig.size(), 27u);
    EXPECT_EQ(Bytes(sig.begin(), sig.begin() + 2), (Bytes{0x55, 0x06}));
    EXPECT_EQ(Bytes(sig.begin() + 4, sig.begin() + 7), (Bytes{0x10, 0x00, 0x0A}));
    EXPECT_EQ(std::string(sig.begin() + 7, sig.begin() + 17), "ABCDEFGHIJ");
    EXPECT_EQ(Bytes(sig.begin() + 17, sig.begin() + 23),
              (Bytes{0xFF, 0xFF, 0x01, 0xFF, 0x1F, 0x0F}));

    sim::TargetConfig g10 = sim::TargetConfig::Default(TargetKind::RL78G10);
    g10.codeFlashEnd = 0x3FF;
    Rig small(g10);
    ASSERT_TRUE(small.Connect());
    sig = small.Send(Short(0x60));
    ASSERT_EQ(sig.size(), 9u);
    EXPECT_EQ(sig[1], 0x06);
    EXPECT_EQ(Bytes(sig.begin() + 4, sig.begin() + 6), (Bytes{0xFF, 0x03}));
    EXPECT_EQ(small.target->Blocks().size(), 1u);
}

TEST(SimTargets, RL78EraseAndPageFramesLandOnTheirAddresses) {
    Rig rig(sim::TargetConfig::Default(TargetKind::RL78));
    ASSERT_TRUE(rig.Connect());
    // Page 0x3FF: bytes 4-7 = 03 00 FC 03, address 0x3FF00; page 0xF12 in the data flash.
    struct Case {
        Bytes split;
        uint32_t address;
    } cases[] = {{{0x00, 0x00, 0x00, 0x00}, 0x00000},
                 {{0x03, 0x00, 0xFC, 0x03}, 0x3FF00},
                 {{0x01, 0x00, 0x04, 0x00}, 0x00500},
                 {{0x02, 0x00, 0x10, 0x0F}, 0xF1200}};
    uint8_t seed = 1;
    for (const auto& c : cases) {
        Bytes data = Pattern(256, seed++);
        EXPECT_EQ(rig.Status(Cmd(0x62, Cat(c.split, data))), 0x06) << std::hex << c.address;
        EXPECT_EQ(rig.Flash(c.address, 256), data) << std::hex << c.address;
        EXPECT_EQ(rig.Flash(c.address - (c.address ? 1 : 0), 1)[0], c.address ? 0xFF : data[0]);
    }
    EXPECT_EQ(rig.target->GetState().pagesWritten, 4u);

    // Erase block 1 (0x400-0x7FF): 8 bytes, three address bytes and the option byte.
    EXPECT_EQ(rig.Status(Cmd(0x61, LE(0x400, 3), {0x01})), 0x06);
    EXPECT_EQ(rig.Flash(0x400, 0x400), Bytes(0x400, 0xFF));
    EXPECT_NE(rig.Flash(0x000, 1)[0], 0xFF) << "block 0 untouched";
    EXPECT_EQ(rig.Status(Cmd(0x61, LE(0xF1000, 3), {0x01})), 0x06);
    EXPECT_EQ(rig.Flash(0xF1200, 256), Bytes(256, 0xFF));

    // Refusals: not a block start, past the flash, a page split that is not one.
    EXPECT_EQ(rig.Status(Cmd(0x61, LE(0x500, 3), {0x01})), 0x15);
    EXPECT_EQ(rig.Status(Cmd(0x62, Cat({0x00, 0x00, 0x00, 0x04}, Bytes(256, 0)))), 0x15);
    EXPECT_EQ(rig.Status(Cmd(0x62, Cat({0x04, 0x00, 0x00, 0x00}, Bytes(256, 0)))), 0x15);
    EXPECT_EQ(rig.Status(Cmd(0x62, Cat({0x00, 0x01, 0x00, 0x00}, Bytes(256, 0)))), 0x15);
}

TEST(SimTargets, RL78G10ErasesTheBlockItsFrameNames) {
    Rig rig(sim::TargetConfig::Default(TargetKind::RL78G10));  // 4 KB: four blocks
    ASSERT_TRUE(rig.Connect());
    for (uint32_t page = 0; page < 16; ++page) {
        ASSERT_EQ(rig.Status(Cmd(0x62, Cat({static_cast<uint8_t>(page & 3), 0,
                                            static_cast<uint8_t>(page & ~3u), 0},
                                           Bytes(256, 0x00)))),
                  0x06);
    }
    EXPECT_EQ(rig.Status(Cmd(0x61, {0x00, 0x08, 0x00}, {0x01})), 0x06);
    EXPECT_EQ(rig.Flash(0x800, 0x400), Bytes(0x400, 0xFF));
    EXPECT_EQ(rig.Flash(0x000, 0x800), Bytes(0x800, 0x00));
    EXPECT_EQ(rig.Flash(0xC00, 0x400), Bytes(0x400, 0x00));
}

// The RX1xx-RX2xx and RX61x-RX64x frames need their preparation frames first.
TEST(SimTargets, RXEraseAndWriteFramesNeedTheirPreparationAndLandOnTheirAddresses) {
    for (TargetKind kind : {TargetKind::RX1xx, TargetKind::RX61x}) {
        SCOPED_TRACE(sim::TargetKindName(kind));
        Rig rig(sim::TargetConfig::Default(kind));
        ASSERT_TRUE(rig.Connect());
        const auto blocks = rig.target->Blocks();
        const sim::SimBlock b3 = blocks[3], b7 = blocks[7];
        ASSERT_TRUE(rig.target->Preload(b3.start, Bytes(16, 0x00)));
        ASSERT_TRUE(rig.target->Preload(b7.start, Bytes(16, 0x00)));
        const bool sixByte = kind == TargetKind::RX61x;
        auto numbered = [&](uint8_t b) {
            return sixByte ? Cmd(0x12, {b}, {0x01}) : Cmd(0x12, {b});
        };

        EXPECT_EQ(rig.Status(Short(0x11)), 0x15) << "erase start before 0x0D";
        EXPECT_EQ(rig.Status(numbered(3)), 0x15) << "erase before erase start";
        EXPECT_EQ(rig.Status(Short(0x0D)), 0x06);
        EXPECT_EQ(rig.Status(Short(0x11)), 0x06);
        // Blocks 3 and 7 by number, then the end marker; sent as one burst of bytes, so the
        // box must cut the frames by their lengths (6 bytes each for RX61x-RX64x).
        Bytes burst = Cat(Cat(numbered(3), numbered(7)), numbered(0xFF));
        EXPECT_EQ(rig.Send(burst), Cat(Cat(kAck, kAck), kAck));
        EXPECT_EQ(rig.Flash(b3.start, 16), Bytes(16, 0xFF));
        EXPECT_EQ(rig.Flash(b7.start, 16), Bytes(16, 0xFF));
        EXPECT_EQ(rig.target->GetState().blocksErased, 2u);
        EXPECT_FALSE(rig.target->GetState().eraseMode) << "the marker ends the erase";
        EXPECT_EQ(rig.Status(numbered(3)), 0x15);

        // The 8-byte form names a block by its start address (little-endian).
        ASSERT_TRUE(rig.target->Preload(b7.start, Bytes(4, 0x00)));
        EXPECT_EQ(rig.Status(Short(0x11)), 0x06);
        EXPECT_EQ(rig.Status(Cmd(0x12, LE(b7.start))), 0x06);
        EXPECT_EQ(rig.Flash(b7.start, 4), Bytes(4, 0xFF));
        EXPECT_EQ(rig.Status(Cmd(0x12, LE(b7.start + 1))), 0x15);
        EXPECT_EQ(rig.Status(Cmd(0x12, LE(0xFFFFFFFF))), 0x06);

        // Write: 0x0F 43, pages with big-endian addresses, then FF FF FF FF.
        const uint32_t code = 0xFFFFFF00, data = 0x00100100;
        EXPECT_EQ(rig.Status(DataFrame(0x10, code, Bytes(256, 0))), 0x15) << "before 0x0F";
        EXPECT_EQ(rig.Status(Cmd(0x0F, {0x42})), 0x15);
        EXPECT_EQ(rig.Status(Cmd(0x0F, {0x43})), 0x06);
        EXPECT_EQ(rig.Status(DataFrame(0x10, code, Pattern(256, 9))), 0x06);
        EXPECT_EQ(rig.Status(DataFrame(0x10, data, Pattern(256, 3))), 0x06);
        EXPECT_EQ(rig.Status(DataFrame(0x10, 0x00200000, Pattern(256, 3))), 0x15) << "not flash";
        EXPECT_EQ(rig.Status(Cmd(0x10, BE(0xFFFFFFFF))), 0x06);
        EXPECT_EQ(rig.Flash(code, 256), Pattern(256, 9));
        EXPECT_EQ(rig.Flash(data, 256), Pattern(256, 3));
        EXPECT_EQ(rig.Status(DataFrame(0x10, code, Bytes(256, 0))), 0x15) << "after the marker";
    }
}

TEST(SimTargets, RX65xAndRAFramesLandOnTheirAddresses) {
    Rig rx(sim::TargetConfig::Default(TargetKind::RX65x));
    ASSERT_TRUE(rx.Connect());
    // A page (0x7A), the short frame of the extra area (0x7E, the 72-byte frame of the documented
    // example) and an erase (0x78).
    EXPECT_EQ(rx.Status(DataFrame(0x7A, 0xFFFF8000, Pattern(256, 5))), 0x06);
    EXPECT_EQ(rx.Status(DataFrame(0x7A, 0xFFFF7F00, Pattern(256, 6))), 0x06);
    Bytes extra = DataFrame(0x7E, 0x00120040, Pattern(64, 7));
    ASSERT_EQ(extra.size(), 72u);
    EXPECT_EQ(rx.Status(extra), 0x06);
    EXPECT_EQ(rx.Flash(0x00120040, 64), Pattern(64, 7));
    EXPECT_EQ(rx.Flash(0xFFFF8000, 256), Pattern(256, 5));
    // 9 bytes: AA 78 04 00, the block's start address (little-endian), one more byte.
    Bytes two = rx.Send(Cat(Cmd(0x78, LE(0xFFFF8000), {0x00}), Cmd(0x78, LE(0xFFFF8100), {0x00})));
    ASSERT_EQ(two.size(), 12u);
    EXPECT_EQ(Bytes(two.begin(), two.begin() + 6), kAck);
    EXPECT_EQ(two[7], 0x15) << "0xFFFF8100 starts no block";
    EXPECT_EQ(rx.Flash(0xFFFF8000, 256), Bytes(256, 0xFF));
    EXPECT_EQ(rx.Flash(0xFFFF7F00, 256), Pattern(256, 6)) << "the block below stays";

    Rig ra(sim::TargetConfig::Default(TargetKind::RA6));
    ASSERT_TRUE(ra.Connect());
    EXPECT_EQ(ra.Status(DataFrame(0x97, 0x00012300, Pattern(256, 1))), 0x06);
    EXPECT_EQ(ra.Status(DataFrame(0x97, 0x08000400, Pattern(256, 2))), 0x06);
    EXPECT_EQ(ra.Status(DataFrame(0x97, 0x0100A130, Pattern(64, 3))), 0x06);
    EXPECT_EQ(ra.Flash(0x00012300, 256), Pattern(256, 1));
    EXPECT_EQ(ra.Flash(0x0100A130, 64), Pattern(64, 3));
    EXPECT_EQ(ra.Status(DataFrame(0x97, 0x0100A100, Pattern(256, 3))), 0x15)
        << "runs past the area";
    // 12 bytes: AA 95 08 00, start and end of one block (little-endian).
    EXPECT_EQ(ra.Status(Cmd(0x95, Cat(LE(0x00010000), LE(0x00017FFF)))), 0x06);
    EXPECT_EQ(ra.Flash(0x00012300, 256), Bytes(256, 0xFF));
    EXPECT_EQ(ra.Status(Cmd(0x95, Cat(LE(0x08000400), LE(0x080007FF)))), 0x06);
    EXPECT_EQ(ra.Flash(0x08000400, 256), Bytes(256, 0xFF));
    EXPECT_EQ(ra.Status(Cmd(0x95, Cat(LE(0x00010000), LE(0x00013FFF)))), 0x15) << "half a block";
}

TEST(SimTargets, PacingAndPageTimeDelayTheReplyOfAWriteFrame) {
    sim::TargetConfig config = sim::TargetConfig::Default(TargetKind::RL78);
    config.pageProgramMs = 5;
    Rig rig(config);
    ASSERT_TRUE(rig.Connect());
    Bytes page = Cmd(0x62, Cat({0, 0, 0, 0}, Bytes(256, 0x11)));
    ASSERT_EQ(page.size(), 264u);
    auto out = rig.box.Receive(page.data(), page.size());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().pauseBeforeUs, 5000);
    EXPECT_EQ(Sent(out), kAck);
    // Paced at 1,000,000 bit/s: (264 + 6) bytes x 11 bits = 2970 us, plus the page.
    rig.box.Settings().pacedBitRate = 1000000;
    out = rig.box.Receive(page.data(), page.size());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().pauseBeforeUs, 2970 + 5000);
    // Frames that program nothing wait for the wire only.
    out = rig.box.Receive(Short(0x60).data(), 2);
    EXPECT_EQ(out.front().pauseBeforeUs, 319);  // (2 + 27) x 11 bits
}

// Random frames and noise against every kind: the box must answer or stay silent, never
// read or write past a buffer (the sanitizer build watches), and keep serving afterwards.
TEST(SimTargets, SurviveArbitraryBytes) {
    std::mt19937 rng(20261217);
    const Bytes codes{0x01, 0x0D, 0x0F, 0x10, 0x11, 0x12, 0x60, 0x61,
                      0x62, 0x63, 0x78, 0x7A, 0x7E, 0x95, 0x97};
    for (TargetKind kind : {TargetKind::RL78, TargetKind::RL78G10, TargetKind::RX1xx,
                            TargetKind::RX61x, TargetKind::RX65x, TargetKind::RA2}) {
        sim::TargetConfig config = sim::TargetConfig::Default(kind);
        config.programStateAtConnect = true;
        Rig rig(config);
        ASSERT_TRUE(rig.Connect());
        for (int i = 0; i < 3000; ++i) {
            Bytes f{0xAA, codes[rng() % codes.size()]};
            uint16_t count = static_cast<uint16_t>(rng() % 2 ? rng() % 12 : rng() % 300);
            f.push_back(static_cast<uint8_t>(count));
            f.push_back(static_cast<uint8_t>(count >> 8));
            std::size_t n = rng() % 280;
            for (std::size_t k = 0; k < n; ++k) f.push_back(static_cast<uint8_t>(rng()));
            rig.box.Receive(f.data(), f.size());
        }
        // Complete whatever half frame is pending (a connect frame may announce up to 65535
        // bytes), then a fresh connect still works.
        Bytes filler(4 + 0x10000, 0x00);
        rig.box.Receive(filler.data(), filler.size());
        EXPECT_TRUE(rig.Connect()) << sim::TargetKindName(kind);
    }
}

// Over a real pseudo-terminal: the reply to a page waits for the programming time.
class SimPageTimeTest : public testing::SimFixture {};

TEST_F(SimPageTimeTest, ReplyToAPageComesAfterTheProgrammingTime) {
    sim::TargetConfig config = sim::TargetConfig::Default(TargetKind::RL78);
    config.pageProgramMs = 40;
    auto target = std::make_shared<sim::FlashTarget>(config);
    simulator->WithBox([&](sim::Box& box) { box.AddTarget(target); });
    OpenPort();
    Link& link = box->link;
    const uint8_t connect[] = {0x10, 0x00};
    ASSERT_EQ(link.PolledExchange(link.StoreCommand(0x01, 2, connect),
                                  {6, 0x06, 500, PollOrder::PauseFirst, {}}),
              ExchangeResult::Ok);
    Bytes payload = Cat({0x01, 0x00, 0x00, 0x00}, Pattern(256, 4));
    int length = link.StoreCommand(0x62, 0x104, payload);
    auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(link.PolledExchange(length, {6, 0x06, 1000, PollOrder::PauseFirst, {}}),
              ExchangeResult::Ok);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - begin);
    EXPECT_GE(ms.count(), 40);
    EXPECT_EQ(target->ReadFlash(0x100, 256), Pattern(256, 4));
}

}  // namespace
}  // namespace pellox
