// The connect sequence of the RX1xx-RX2xx (0x20) and RX61x-RX64x (0x21) groups: the target
// offers its devices, one is selected, the clock, area and block inquiries fill the flash
// map, the bit rate is switched, the program and erase state entered and, when the target
// asks for it, the ID code handed over.
//
// The replies that carry the flash map are read by small pure functions (reply bytes in,
// records, areas or a block table out, or nullopt for a reply that is refused), so that
// tests and the fuzz target reach them without a port. Each reads the bytes the sequence
// uses and takes any other bytes a reply carries: a count larger than what is read is
// accepted, and the extra bytes are taken off the line and ignored. Refused are only a
// count too small for the bytes read and what the tables cannot hold (more than 5 device
// records, a record longer than 63 bytes, more than 8 areas, more than 2000 blocks) or
// what the block listing cannot be made of (a uniform block size of 0). A refused reply
// stores nothing and stops the Connect with "Target board connect is abnormal!".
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
class Link;

// Poll budgets (polls of one 1 ms pause and one read) and pauses of the sequence.
inline constexpr int kRXGroupPolls = 500;
inline constexpr int kRXDeviceInquiryPolls = 500;
// Each piece of the device inquiry after its head (a length byte, a record) is waited for
// with this budget; the bytes after the records (what the count adds, the closing byte)
// with the link's budget for the rest of a long reply (kReplyTailPolls).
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
// The smallest count of the uniform 0x0B reply: bytes 4 to 28, the mark and the sizes and
// counts it carries.
inline constexpr uint16_t kRXUniformBlockCount = 25;
// The count of a listed 0x0B reply of 0xDD (221) blocks, whose byte 4 is the uniform mark:
// with that mark, a count from this on is read as 221 listed blocks, a smaller one (from
// kRXUniformBlockCount on) as the uniform form.
inline constexpr uint16_t kRXListedMarkCount = 1 + 8 * kRXUniformMark;

inline constexpr const char* kRXTypeLinePrefix = "MCU Type:RX\t";

// One device record: its length byte L and L bytes (a 4-byte device code, then the series
// name), zero after them; the shape of DeviceName.
using RXDeviceRecord = std::array<uint8_t, 1 + kDeviceNameCapacity>;

// The whole 0x02 reply, from its mark to its closing byte: at most 5 records, each at most
// 63 bytes, the count (bytes 2-3) at least 1 plus the length byte and bytes of every
// record, and the reply as long as its count says (head, count bytes, closing byte).
std::optional<std::vector<RXDeviceRecord>> ParseRXDeviceInquiry(std::span<const uint8_t> reply);

// How the collection of a 0x02 reply after its head ended.
enum class RXDeviceCollect {
    Whole,    // every record, the bytes the count adds and the closing byte came
    Missing,  // a piece did not come within its budget
    Refused,  // more than 5 records, a record longer than 63 bytes, or a count too small
};
// Collects the rest of the 0x02 reply whose 5-byte head stands in the link's buffer: each
// record's length byte and bytes, then the bytes the count announces beyond the records
// and the closing byte, each piece waited for with a bounded budget and never written past
// the buffer. Whole sets `length` to the reply's length in the buffer.
RXDeviceCollect CollectRXDeviceReply(Link& link, std::size_t& length);

// The user areas of the whole 0x0A reply: byte 4 K, at most 8, and a count of at least
// 1 + 8K. K = 0 gives no area. Each area as given (also a start above its end). Type
// code 0.
std::optional<std::vector<FlashArea>> ParseRXUserAreas(std::span<const uint8_t> reply);
// The smallest start and the largest end of the areas; 0xFFFFFFFF and 0 for no area.
void RXCodeFlashRange(std::span<const FlashArea> areas, uint32_t& start, uint32_t& end);

// The data area of the whole 0x41 reply: bytes 5-8 and 9-12, as given, whatever byte 4
// says; the count must hold them (9). Type code 1.
std::optional<FlashArea> ParseRXDataArea(std::span<const uint8_t> reply);

struct RXBlockTable {
    uint8_t form = 0;  // kRXUniformMark or 0 (listed)
    std::vector<uint32_t> start;
    std::vector<uint32_t> end;
};
// The block table of the whole 0x0B reply. Byte 4 = 0xDD with a count from 25 up to (not
// including) kRXListedMarkCount is the uniform form; any other byte 4, or 0xDD with a
// larger count, lists B = byte 4 blocks, which needs a count of at least 1 + 8B. Listed
// blocks are taken as given (also a start above its end). Uniform blocks are computed in
// 32-bit addresses as the target describes them; data blocks follow the code blocks only
// when `dataFlashStart` is not 0. Refused: a count too small for the form, more than 2000
// blocks, and a block size of 0 (S with code blocks, D with data blocks).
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
