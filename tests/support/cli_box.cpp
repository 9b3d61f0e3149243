/*
 * Builds the simulated box and target for a test, then reads back which frames arrived and what
 * the flash holds. Start has to run first, because the other methods go through the simulator or
 * the target it creates.
 */
#include "support/cli_box.h"

#include <algorithm>

namespace pellox::testing {

void CliBoxTest::Start(std::optional<sim::TargetConfig> config, sim::BoxSettings settings) {
    simulator = std::make_unique<sim::PtySimulator>(settings);
    if (config) {
        target = std::make_shared<sim::FlashTarget>(std::move(*config));
        // The target goes on before the box starts answering, so the first command already finds
        // it.
        simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    }
    ASSERT_TRUE(simulator->Start());
}

std::vector<Bytes> CliBoxTest::Frames(std::optional<uint8_t> code) const {
    std::vector<Bytes> frames;
    for (const sim::Frame& f : simulator->FramesReceived())
        if (!code || f.code == *code) frames.push_back(f.bytes);
    return frames;
}

Bytes CliBoxTest::LastFrame() const {
    const std::vector<Bytes> frames = Frames();
    return frames.empty() ? Bytes{} : frames.back();
}

void CliBoxTest::Fill(std::size_t block, uint8_t value) {
    const sim::SimBlock b = target->Blocks().at(block);
    // A block's end is its last address, hence the + 1: 0x0 to 0x7FF is 0x800 bytes.
    ASSERT_TRUE(target->Preload(b.start, Bytes(b.end - b.start + 1, value)));
}

bool CliBoxTest::Holds(std::size_t block, uint8_t value) const {
    const sim::SimBlock b = target->Blocks().at(block);
    const auto bytes = target->ReadFlash(b.start, b.end - b.start + 1);
    return bytes &&
           std::all_of(bytes->begin(), bytes->end(), [value](uint8_t v) { return v == value; });
}

}  // namespace pellox::testing
