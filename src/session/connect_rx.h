// The connect sequence of the RX1xx-RX2xx (0x20) and RX61x-RX64x (0x21) groups: the target
// offers its devices, one is selected, the clock, area and block inquiries fill the flash
// map, the bit rate is switched, the program and erase state entered and, when the target
// asks for it, the ID code handed over.
//
// The replies that carry the flash map are read by small pure functions (reply bytes in,
// records, areas or a block table out, or nullopt for a reply that is refused), so that
// tests and the fuzz target reach them without a port. A refused reply stores nothing and
// stops the Connect with "Target board connect is abnormal!".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "session/session_settings.h"

namespace pellox {

class ConnectRun;

// Poll budgets (polls of one 1 ms pause and one read) and pauses of the sequence.
inline constexpr int kRXGroupPolls = 500;
inline constexpr int kRXDeviceInquiryPolls = 500;
// Each piece of the device inquiry after its head (a length byte, a record, the closing
// byte) is waited for with this budget.
inline constexpr int kRXDevicePiecePolls = 500;
inline constexpr int kRXDeviceSelectPolls = 500;
inline constexpr int kRXClockModeInquiryPolls = 100;
inline constexpr int kRXClockModeSelectPolls = 100;
inline constexpr int kRXMultiplierPauseMs = 50;
inline constexpr int kRXFrequencyPolls = 200;
inline constexpr int kRXUserBootAreaPolls = 200;
inline constexpr int kRXUserAreaPolls = 200;
inline constexpr int kRXDataAvailabilityPolls = 100;
inline constexpr int kRXDataAreaPolls = 500;
inline constexpr int kRXBlockInquiryPolls = 500;
inline constexpr int kRXProgrammingUnitPolls = 500;
inline constexpr int kRXBitRatePolls = 500;
inline constexpr int kRXProgramStatePolls = 500;
inline constexpr int kRXIdCodePolls = 500;

// Fixed reply lengths.
inline constexpr int kRXDeviceInquiryHeadLength = 5;
inline constexpr int kRXMultiplierReplyLength = 10;
inline constexpr int kRXFrequencyReplyLength = 14;
inline constexpr int kRXUserBootAreaReplyLength = 14;
inline constexpr int kRXProgrammingUnitReplyLength = 7;

// Status bytes of the replies that carry their own code.
inline constexpr uint8_t kRXIdCodeAsked = 0x16;      // byte 4 of the 0x0D reply
inline constexpr uint8_t kRXIdCodeAccepted2 = 0x26;  // accepted like 0x06

inline constexpr std::size_t kRXMaxDeviceRecords = 5;
inline constexpr uint8_t kRXUniformMark = kRXBlockInfoUniform;  // byte 4 of the 0x0B reply
// Count of the uniform 0x0B reply: bytes 4 to 28.
inline constexpr uint16_t kRXUniformBlockCount = 25;

inline constexpr const char* kRXTypeLinePrefix = "MCU Type:RX\t";

// One device record: its length byte L and L bytes (a 4-byte device code, then the series
// name), zero after them; the shape of DeviceName.
using RXDeviceRecord = std::array<uint8_t, 1 + kDeviceNameCapacity>;

// The whole 0x02 reply, from its mark to its closing byte: the count (bytes 2-3) must be 1
// plus the length byte and bytes of every record, at most 5 records, each at most 63
// bytes, and the closing byte present.
std::optional<std::vector<RXDeviceRecord>> ParseRXDeviceInquiry(std::span<const uint8_t> reply);

// The user areas of the whole 0x0A reply: count 1 + 8K, at least one and at most 8 areas,
// each with start <= end. Type code 0.
std::optional<std::vector<FlashArea>> ParseRXUserAreas(std::span<const uint8_t> reply);
// The smallest start and the largest end of the areas.
void RXCodeFlashRange(std::span<const FlashArea> areas, uint32_t& start, uint32_t& end);

// The data area of the whole 0x41 reply: count 1 + 8N with N >= 1 (the first is taken),
// start <= end. Type code 1.
std::optional<FlashArea> ParseRXDataArea(std::span<const uint8_t> reply);

struct RXBlockTable {
    uint8_t form = 0;  // kRXUniformMark or 0 (listed)
    std::vector<uint32_t> start;
    std::vector<uint32_t> end;
};
// The block table of the whole 0x0B reply. The count tells the forms apart: the uniform
// reply has a count of 25 with byte 4 = 0xDD; the listed one a count of 1 + 8B, so a table
// of 221 listed blocks (B = 0xDD) is read as listed. Refused: any other count; the uniform
// form with S = 0 (with C > 0), D = 0 (with data blocks), code blocks below address 0 or
// data blocks past 0xFFFFFFFF, or more than 2000 blocks; a listed block with start > end.
// Data blocks follow the code blocks only when `dataFlashStart` is not 0.
std::optional<RXBlockTable> ParseRXBlocks(std::span<const uint8_t> reply, uint32_t codeFlashEnd,
                                          uint32_t dataFlashStart);

// Bytes 4 to 11 of the bit-rate frame for the selected device.
std::array<uint8_t, 8> RXBitRateBytes(const SessionSettings& settings);
// "MCU Type:RX\t" and the bytes of DeviceName, as many as its length byte says, up to the
// first zero byte.
std::string RXTypeLine(const SessionSettings& settings);

// The sequence; either finishes the Connect (true) or stops after its message.
bool RunRXSequence(ConnectRun& run);

}  // namespace pellox
