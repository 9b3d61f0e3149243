// The command codes of the RX family, as its module and its connect sequence send them,
// with the names a trace of the frames shows. RX1xx-RX2xx and RX61x-RX64x targets speak them; the
// ID code check carries the ID code.
#pragma once

#include <cstdint>

#include "link/frames.h"

namespace pellox {

namespace rx_cmd {
inline constexpr uint8_t kDeviceInquiry = 0x02;
inline constexpr uint8_t kDeviceSelect = 0x03;
inline constexpr uint8_t kClockModeInquiry = 0x04;
inline constexpr uint8_t kClockModeSelect = 0x05;
inline constexpr uint8_t kMultiplierInquiry = 0x06;
inline constexpr uint8_t kFrequencyInquiry = 0x07;
inline constexpr uint8_t kNewBitRate = 0x08;
inline constexpr uint8_t kUserBootAreaInquiry = 0x09;
inline constexpr uint8_t kUserAreaInquiry = 0x0A;
inline constexpr uint8_t kEraseBlockInquiry = 0x0B;
inline constexpr uint8_t kProgrammingUnitInquiry = 0x0C;
inline constexpr uint8_t kProgramEraseState = 0x0D;
inline constexpr uint8_t kIdCodeCheck = 0x0E;
inline constexpr uint8_t kWriteStart = 0x0F;
inline constexpr uint8_t kProgramPage = 0x10;
inline constexpr uint8_t kEraseStart = 0x11;
inline constexpr uint8_t kEraseBlock = 0x12;
inline constexpr uint8_t kDataAreaAvailability = 0x40;
inline constexpr uint8_t kDataAreaInquiry = 0x41;
}  // namespace rx_cmd

inline constexpr CommandInfo kRXCommands[] = {
    {rx_cmd::kDeviceInquiry, "RX device inquiry"},
    {rx_cmd::kDeviceSelect, "RX device selection"},
    {rx_cmd::kClockModeInquiry, "RX clock mode inquiry"},
    {rx_cmd::kClockModeSelect, "RX clock mode selection"},
    {rx_cmd::kMultiplierInquiry, "RX multiplier inquiry"},
    {rx_cmd::kFrequencyInquiry, "RX operating frequency inquiry"},
    {rx_cmd::kNewBitRate, "RX new bit rate"},
    {rx_cmd::kUserBootAreaInquiry, "RX user boot area inquiry"},
    {rx_cmd::kUserAreaInquiry, "RX user area inquiry"},
    {rx_cmd::kEraseBlockInquiry, "RX erase block inquiry"},
    {rx_cmd::kProgrammingUnitInquiry, "RX programming unit inquiry"},
    {rx_cmd::kProgramEraseState, "RX program and erase state"},
    {rx_cmd::kIdCodeCheck, "RX ID code check", true},
    {rx_cmd::kWriteStart, "write start"},
    {rx_cmd::kProgramPage, "RX program page"},
    {rx_cmd::kEraseStart, "erase start"},
    {rx_cmd::kEraseBlock, "RX erase block"},
    {rx_cmd::kDataAreaAvailability, "RX data area availability inquiry"},
    {rx_cmd::kDataAreaInquiry, "RX data area inquiry"},
};

}  // namespace pellox
