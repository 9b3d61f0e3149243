// The simulated target's settings on a command line: its kind and what they change of the
// kind's default description. Each family checks and applies the settings that describe
// its targets in its own file (target_rl78.cpp, target_rx.cpp; the area families' in
// target_family.cpp), the lawful reply forms in lawful_replies.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/lawful_replies.h"
#include "sim/target.h"

namespace pellox::sim {

struct SimTargetOptions {
    std::optional<TargetKind> kind;  // --target; rl78 when not given
    std::optional<uint32_t> codeFlashEnd;
    std::optional<uint32_t> dataFlashEnd;
    std::optional<std::array<uint8_t, 3>> deviceCode;
    std::optional<std::string> deviceName;
    // rx65x, ra2, ra4, ra6: the areas (replacing the default list), the area count reported,
    // an ID inquiry that does not ask for the ID code, the ID code the target takes.
    std::vector<SimArea> areas;
    std::optional<uint8_t> areaCount;
    bool noIdCode = false;
    std::optional<std::array<uint8_t, 16>> idCode;
    // rx1xx, rx61x: the block description of 0x0B (true: uniform, false: listed; unset: the
    // kind's default), no data area, a refused device record offered before the accepted
    // one. --target-id-code makes these targets ask for that ID code at 0x0D.
    std::optional<bool> rxUniformBlocks;
    bool noDataArea = false;
    bool refusedDeviceFirst = false;
    // rx1xx, rx61x, rx65x, ra: lawful forms of the replies (LawfulReplyTable).
    std::vector<LawfulReply> lawfulReplies;
    int pageProgramMs = 0;
};

// Each family's check of the settings that describe its targets: false with `error` set
// when they are given for a kind of another family, or hold what its targets cannot
// report. And what they change of the description.
// RL78 and RL78G10: the flash map of the signature reply (target_rl78.cpp).
bool CheckRL78Options(const SimTargetOptions& options, TargetKind kind, std::string& error);
void ApplyRL78Options(const SimTargetOptions& options, TargetConfig& config);
// RX1xx-RX2xx and RX61x-RX64x: the block description, the data area, the device records
// and the ID code asked for at 0x0D (target_rx.cpp).
bool CheckRXOptions(const SimTargetOptions& options, TargetKind kind, std::string& error);
void ApplyRXOptions(const SimTargetOptions& options, TargetConfig& config);
// RX65x-RX72x and RA: the areas, the area count and the ID inquiry (target_family.cpp).
bool CheckAreaOptions(const SimTargetOptions& options, TargetKind kind, std::string& error);
void ApplyAreaOptions(const SimTargetOptions& options, TargetConfig& config);

}  // namespace pellox::sim
