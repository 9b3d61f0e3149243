// A simulated box on a pseudo-terminal with one target whose flash and store the test reads
// back, for the tests that run the programs as a user does (pellox, or pellox.exe under wine
// with the box on COM1).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/pty_simulator.h"
#include "sim/target.h"
#include "support/flash_pieces.h"
#include "support/process.h"

namespace pellox::testing {

inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Disconnect's supply-off frame: the last one after every command that connected.
inline const Bytes kSupplyOff{0xAA, 0x30, 0x01, 0x00, 0x00};

class CliBoxTest : public ::testing::Test {
protected:
    // Puts a target made from `config` on a box with `settings` and starts answering.
    void Start(
        std::optional<sim::TargetConfig> config = sim::TargetConfig::Default(sim::TargetKind::RL78),
        sim::BoxSettings settings = {});

#ifdef PELLOX_CLI_PATH
    // pellox with `args` and the box's port.
    ProcessResult Run(std::vector<std::string> args, int timeoutMs = 60000) {
        args.insert(args.end(), {"--port", simulator->DevicePath()});
        return RunProcess(PELLOX_CLI_PATH, args, timeoutMs);
    }
#endif

    // The frames the box received, of `code` or all.
    std::vector<Bytes> Frames(std::optional<uint8_t> code = std::nullopt) const;
    Bytes LastFrame() const;
    // Fills a block of the target's table with `value`; whether it holds nothing else.
    void Fill(std::size_t block, uint8_t value);
    bool Holds(std::size_t block, uint8_t value) const;

    std::unique_ptr<sim::PtySimulator> simulator;
    std::shared_ptr<sim::FlashTarget> target;  // none when started without one
};

}  // namespace pellox::testing
