// The connect sequences of the RL78 (0x10) and RL78G10/R7F80xx (0x11) groups: the group
// frame, the bit rate (RL78 only) and the signature, from which the flash map is derived.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pellox {

class ConnectRun;
struct SessionSettings;

inline constexpr int kRL78ConnectPolls = 200;
inline constexpr int kRL78G10ConnectPolls = 500;
inline constexpr int kRL78BitRatePolls = 200;
inline constexpr int kRL78SignaturePolls = 100;
inline constexpr int kRL78SignatureLength = 27;
inline constexpr int kRL78G10SignatureLength = 9;

inline constexpr uint32_t kRL78DataFlashStart = 0xF1000;
inline constexpr uint32_t kRL78DataBlockSize = 0x400;
inline constexpr uint32_t kRL78BlockUnitBytes = 1024;  // BlockUnit counts in KB

// Number of code and data blocks that a signature describes (before any table limit).
uint32_t RL78CodeBlockCount(uint32_t codeFlashEnd, uint8_t blockUnit);
uint32_t RL78DataBlockCount(uint32_t dataFlashEnd);

// The flash map of the 27-byte RL78 signature reply: BlockUnit, DeviceName, the code and
// data flash ranges and the block table. Returns false and stores nothing when the blocks
// would not fit the block table. Both signatures leave the fields RL78 targets do not
// describe (the areas, RXBlockInfoForm, and DataFlashStart without data flash) as a fresh
// start holds them.
bool ApplyRL78Signature(std::span<const uint8_t> reply, SessionSettings& settings);
// The flash map of the 9-byte RL78G10 signature reply.
void ApplyRL78G10Signature(std::span<const uint8_t> reply, SessionSettings& settings);
// "MCU Type: RL78_" and the device name up to its first zero byte.
std::string RL78TypeLine(const SessionSettings& settings);
inline constexpr const char* kRL78G10TypeLine = "MCU Type: RL78G10/80X";

// The sequences; each either finishes the Connect (true) or stops after its message.
bool RunRL78Sequence(ConnectRun& run);
bool RunRL78G10Sequence(ConnectRun& run);

}  // namespace pellox
