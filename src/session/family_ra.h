// The command codes of the RA family, as its module and its connect sequence send them,
// with the names a trace of the frames shows. RA2, RA4 and RA6 targets speak them; the ID code
// frame carries the ID code.
#pragma once

#include <cstdint>

#include "link/frames.h"

namespace pellox {

namespace ra_cmd {
inline constexpr uint8_t kSignature = 0x90;
inline constexpr uint8_t kBitRate = 0x91;
inline constexpr uint8_t kIdCode = 0x93;
inline constexpr uint8_t kEraseBlock = 0x95;
inline constexpr uint8_t kProgramPage = 0x97;
inline constexpr uint8_t kAreaInquiry = 0x9A;
}  // namespace ra_cmd

inline constexpr CommandInfo kRACommands[] = {
    {ra_cmd::kSignature, "RA signature"},      {ra_cmd::kBitRate, "RA bit rate"},
    {ra_cmd::kIdCode, "RA ID code", true},     {ra_cmd::kEraseBlock, "RA erase block"},
    {ra_cmd::kProgramPage, "RA program page"}, {ra_cmd::kAreaInquiry, "RA area inquiry"},
};

}  // namespace pellox
