// The connect sequences of the targets that describe their flash as a list of areas: the
// RX65x-RX72x group (0x22) and the RA family. Both bring the target into its boot mode
// through the box, hand it the ID code, ask for its areas one by one and derive the erase
// block table from them (session/area_map.h); they differ in the order of their commands,
// in where the ID code goes, in the area type codes and in the direction of the listing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pellox {

class ConnectRun;

// Poll budgets (polls of one 1 ms pause and one read, pause first).
inline constexpr int kRX65xGroupPolls = 500;
inline constexpr int kRX65xSignaturePolls = 500;
inline constexpr int kRX65xBootStartPolls = 500;
inline constexpr int kRX65xFrequencyPolls = 100;
inline constexpr int kRX65xBitRatePolls = 500;
inline constexpr int kRX65xIdInquiryPolls = 500;
inline constexpr int kRX65xIdCodePolls = 100;
inline constexpr int kRX65xAreaCountPolls = 100;
inline constexpr int kRX65xAreaPolls = 100;
inline constexpr int kRAGroupPolls = 500;
inline constexpr int kRAIdCodePolls = 100;
inline constexpr int kRASignaturePolls = 500;
inline constexpr int kRAAreaPolls = 100;
inline constexpr int kRABitRatePolls = 500;

// Reply lengths and the bytes read from them.
inline constexpr int kRX65xSignatureLength = 29;
inline constexpr int kRX65xIdInquiryLength = 6;
inline constexpr int kRX65xAreaCountLength = 6;
inline constexpr int kRASignatureLength = 17;
inline constexpr std::size_t kRX65xIdAskedByte = 4;  // 0: the target asks for its ID code
inline constexpr std::size_t kRX65xAreaCountByte = 4;
inline constexpr std::size_t kRAAreaCountByte = 12;
// A group frame answered with this status has failed; no use waiting for another reply.
inline constexpr uint8_t kRX65xGroupRefusedStatus = 0x00;

// The frequencies of the RX65x-RX72x frequency frame, in Hz (input and peripheral clock),
// sent as 4-byte little-endian numbers.
inline constexpr uint32_t kRX65xInputClockHz = 120000000;
inline constexpr uint32_t kRX65xPeripheralClockHz = 60000000;

// Nothing follows the tab on the line.
inline constexpr const char* kRX65xTypeLine = "MCU Type: RX Group\t";

// Each either finishes the Connect (true) or stops after its message.
bool RunRX65xSequence(ConnectRun& run);
bool RunRASequence(ConnectRun& run);

}  // namespace pellox
