// The command codes of the RL78 family, as its module and its connect sequence send them,
// with the names a trace of the frames shows. RL78 and RL78G10 targets speak them.
#pragma once

#include <cstdint>

#include "link/frames.h"

namespace pellox {

namespace rl78_cmd {
inline constexpr uint8_t kSignature = 0x60;
inline constexpr uint8_t kEraseBlock = 0x61;
inline constexpr uint8_t kProgramPage = 0x62;
inline constexpr uint8_t kBitRate = 0x63;
}  // namespace rl78_cmd

inline constexpr CommandInfo kRL78Commands[] = {
    {rl78_cmd::kSignature, "RL78 signature"},
    {rl78_cmd::kEraseBlock, "RL78 erase block"},
    {rl78_cmd::kProgramPage, "RL78 program page"},
    {rl78_cmd::kBitRate, "RL78 bit rate"},
};

}  // namespace pellox
