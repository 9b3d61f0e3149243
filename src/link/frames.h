// Command and reply frames of the box protocol, and the index of command codes.
//
// Command frame: 0xAA, code, [16-bit little-endian count, payload].
// Reply frame:   0x55, status, 16-bit little-endian count, data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pellox {

inline constexpr uint8_t kCommandMark = 0xAA;
inline constexpr uint8_t kReplyMark = 0x55;
inline constexpr uint8_t kStatusDone = 0x06;
// Bytes 0-1 of an acknowledgement read as a little-endian number: 0x55 then 0x06.
inline constexpr uint16_t kAcknowledgeWord = 0x0655;

inline constexpr int kLongestFrame = 264;  // count 0x0104: 4-byte address + 256 bytes
inline constexpr int kAckLength = 6;
inline constexpr int kReplyHeadLength = 4;
// The variable replies carry a 16-bit count followed by count + 1 bytes from byte 4, so a
// buffer of 4 + 65536 bytes holds any reply a box can announce.
inline constexpr std::size_t kReplyBufferSize = kReplyHeadLength + 0x10000;

// The box's own commands; each target family's are named in its module
// (session/family_*.h).
namespace cmd {
inline constexpr uint8_t kProbe = 0x00;
inline constexpr uint8_t kConnectTarget = 0x01;
inline constexpr uint8_t kCapacityQuery = 0x1D;
inline constexpr uint8_t kLoadStart = 0x20;
inline constexpr uint8_t kLoadRecord = 0x21;
inline constexpr uint8_t kLoadEnd = 0x22;
inline constexpr uint8_t kFirmwareStart = 0x23;
inline constexpr uint8_t kFirmwareRecord = 0x24;
inline constexpr uint8_t kFirmwareEnd = 0x25;
inline constexpr uint8_t kBoxRestart = 0x26;
inline constexpr uint8_t kTargetPower = 0x30;
}  // namespace cmd

// A command code with the name a trace shows it by, and whether its frame carries the
// target's ID code (from byte kIdCodeFrameCodeAt on).
struct CommandInfo {
    uint8_t code;
    const char* name;
    bool carriesIdCode = false;
};

inline constexpr CommandInfo kBoxCommands[] = {
    {cmd::kProbe, "probe"},
    {cmd::kConnectTarget, "connect target"},
    {cmd::kCapacityQuery, "capacity query"},
    {cmd::kLoadStart, "load start"},
    {cmd::kLoadRecord, "load record"},
    {cmd::kLoadEnd, "load end"},
    {cmd::kFirmwareStart, "firmware start"},
    {cmd::kFirmwareRecord, "firmware record"},
    {cmd::kFirmwareEnd, "firmware end"},
    {cmd::kBoxRestart, "box restart"},
    {cmd::kTargetPower, "target power"},
};

// Where the target's ID code travels: bytes 6-21 of the families' ID code frames (after the
// 16-bit forget flag) and bytes 136-151 of the Load title record.
inline constexpr std::size_t kIdCodeBytes = 16;
inline constexpr std::size_t kIdCodeFrameCodeAt = 6;
inline constexpr std::size_t kTitleRecordIdCodeAt = 136;

// Box addresses of the Load and firmware records.
namespace box_address {
inline constexpr uint32_t kTitleRecord = 0xFFF48000;
inline constexpr uint32_t kTargetRecord = 0xFFF48100;
inline constexpr uint32_t kParameterRecord = 0xFFF48200;
inline constexpr uint32_t kPageListRecords = 0xFFF48300;
inline constexpr uint32_t kImagePages = 0xFFF4B000;
}  // namespace box_address

// Status test: exactly `expectedLength` bytes came and byte 1 is the expected status.
// Byte 0 is not examined.
inline bool StatusTest(const uint8_t* reply, int got, int expectedLength, uint8_t status) {
    return got == expectedLength && expectedLength >= 2 && reply[1] == status;
}

// Full test: exactly `expectedLength` bytes came and they begin 0x55 0x06.
inline bool FullTest(const uint8_t* reply, int got, int expectedLength) {
    return got == expectedLength && expectedLength >= 2 &&
           static_cast<uint16_t>(reply[0] | (reply[1] << 8)) == kAcknowledgeWord;
}

inline void PutLE16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Stores the head of a command frame: 0xAA, the code and the 16-bit count of the payload
// that follows from byte 4. Returns the head's length, 4.
inline int StoreFrameHead(uint8_t* frame, uint8_t code, uint16_t count) {
    frame[0] = kCommandMark;
    frame[1] = code;
    PutLE16(frame + 2, count);
    return 4;
}
inline void PutLE32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void PutBE16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}
inline void PutBE32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}
inline uint16_t GetLE16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}
inline uint32_t GetLE24(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16);
}
inline uint32_t GetLE32(const uint8_t* at) {
    return GetLE24(at) | (static_cast<uint32_t>(at[3]) << 24);
}
inline uint32_t GetBE32(const uint8_t* at) {
    return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
           (static_cast<uint32_t>(at[2]) << 8) | static_cast<uint32_t>(at[3]);
}

}  // namespace pellox
