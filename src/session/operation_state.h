// The state of the long operation that timer 102 paces, shared by the starters, the
// monitor and Connect's progress rule.
#pragma once

#include <array>
#include <cstdint>

#include "session/session_settings.h"

namespace pellox {

namespace op {
inline constexpr uint8_t kErase = 0;
inline constexpr uint8_t kWrite = 1;
inline constexpr uint8_t kLoad = 2;
inline constexpr uint8_t kFirmware = 3;
inline constexpr uint8_t kConnect = 4;
}  // namespace op

struct OperationState {
    uint8_t code = op::kErase;
    uint8_t subStep = 0;
    uint16_t remainingFrames = 0;
    uint16_t pageIndex = 0;
    uint32_t connectStep = 0;
    uint32_t connectTotal = 0;

    // Fields of the monitor itself.
    uint8_t awaitingReply = 0;
    uint16_t expectedReplyLength = 6;
    int32_t timeoutCounter = 0;
    uint16_t progressPosition = 0;

    // Erase state: the checked rows of the block dialog, in list order.
    std::array<uint16_t, kMaxBlocks> eraseList{};
    uint16_t eraseRemaining = 0;
    uint16_t eraseStepIndex = 0;
    uint16_t eraseStepTotal = 0;
};

// One step of Connect: counter + 1, bar at counter * 105 / total; returns the position.
inline int AdvanceConnectProgress(OperationState& state) {
    ++state.connectStep;
    uint32_t total = state.connectTotal ? state.connectTotal : 1;
    state.progressPosition = static_cast<uint16_t>(state.connectStep * 105 / total);
    return state.progressPosition;
}
}  // namespace pellox
