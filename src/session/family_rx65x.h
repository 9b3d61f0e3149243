// The command codes of the RX65x family, as its module and its connect sequence send them,
// with the names a trace of the frames shows. RX65x-RX72x targets speak them; the ID code frame
// carries the ID code.
#pragma once

#include <cstdint>

#include "link/frames.h"

namespace pellox {

namespace rx65x_cmd {
inline constexpr uint8_t kSignature = 0x70;
inline constexpr uint8_t kBootStart = 0x71;
inline constexpr uint8_t kFrequency = 0x72;
inline constexpr uint8_t kBitRate = 0x73;
inline constexpr uint8_t kIdInquiry = 0x75;
inline constexpr uint8_t kIdCode = 0x76;
inline constexpr uint8_t kEraseBlock = 0x78;
inline constexpr uint8_t kProgramPage = 0x7A;
inline constexpr uint8_t kDataAreaPage = 0x7E;
inline constexpr uint8_t kAreaCount = 0x80;
inline constexpr uint8_t kAreaInquiry = 0x81;
}  // namespace rx65x_cmd

inline constexpr CommandInfo kRX65xCommands[] = {
    {rx65x_cmd::kSignature, "RX65x signature"},
    {rx65x_cmd::kBootStart, "RX65x boot start"},
    {rx65x_cmd::kFrequency, "RX65x frequency setting"},
    {rx65x_cmd::kBitRate, "RX65x bit rate setting"},
    {rx65x_cmd::kIdInquiry, "RX65x ID authentication inquiry"},
    {rx65x_cmd::kIdCode, "RX65x ID code", true},
    {rx65x_cmd::kEraseBlock, "RX65x erase block"},
    {rx65x_cmd::kProgramPage, "RX65x program page"},
    {rx65x_cmd::kDataAreaPage, "RX65x data area page"},
    {rx65x_cmd::kAreaCount, "RX65x area availability inquiry"},
    {rx65x_cmd::kAreaInquiry, "RX65x area inquiry"},
};

}  // namespace pellox
