// The one record that describes the target of the current run: what the user chose in
// the setup wizard and what Connect learned from the target. Owned by the application
// object and passed by reference.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/target_groups.h"

namespace pellox {

// Supply codes sent to the box.
inline constexpr uint8_t kPowerOutput5V = 50;
inline constexpr uint8_t kPowerOutput3V = 33;
inline constexpr uint8_t kPowerOutputOff = 0;

inline constexpr uint8_t kInterfaceSci = 0;
inline constexpr uint8_t kInterfaceFine = 1;

inline constexpr std::size_t kMaxBlocks = 2000;
inline constexpr std::size_t kMaxAreas = 8;
inline constexpr std::size_t kDeviceNameCapacity = 63;
inline constexpr std::size_t kIdCodeSize = 16;

// Area type codes that targets report.
namespace area_type {
inline constexpr uint8_t kCode = 0x00;
inline constexpr uint8_t kRXData = 0x01;  // written by the RX1xx-RX64x connect
inline constexpr uint8_t kRX65xData = 0x20;
inline constexpr uint8_t kRX65xExtra = 0x30;  // written with short 0x7E frames
inline constexpr uint8_t kRAData = 0x01;
inline constexpr uint8_t kRAExtra = 0x02;  // written with short 0x97 frames
}  // namespace area_type

inline constexpr uint8_t kRXBlockInfoUniform = 0xDD;

struct FlashArea {
    uint8_t Type = 0;
    uint32_t Start = 0;
    uint32_t End = 0;  // inclusive
    uint32_t BlockSize = 0;
};

struct SessionSettings {
    // What the user chose in the wizard.
    uint8_t TargetFamily = family::kRL78;
    uint8_t TargetGroup = group::kNone;
    uint8_t PowerOutput = kPowerOutput5V;
    uint8_t InterfaceMode = kInterfaceSci;
    uint32_t BitRate = 0;
    uint16_t ExternalClock = 0;
    std::array<uint8_t, kIdCodeSize> IDCode{};
    uint8_t ForgetIDCode = 0;

    // What Connect learned from the target.
    bool TargetConnected = false;
    bool ProgramStateEntered = false;
    // Length byte followed by up to 63 bytes; DeviceName[0] counts the valid bytes.
    std::array<uint8_t, 1 + kDeviceNameCapacity> DeviceName{};
    uint32_t CodeFlashStart = 0;
    uint32_t CodeFlashEnd = 0;
    uint32_t DataFlashStart = 0;
    uint32_t DataFlashEnd = 0;  // 0: no data flash
    uint16_t BlockCount = 0;
    std::array<uint32_t, kMaxBlocks> BlockStart{};
    std::array<uint32_t, kMaxBlocks> BlockEnd{};
    uint8_t BlockUnit = 0;
    uint8_t RXBlockInfoForm = 0;
    uint8_t AreaCount = 0;
    std::array<FlashArea, kMaxAreas> Areas{};
    std::array<uint8_t, 16> BitRateParams{};

    // Disconnect forgets the session but keeps the user's choices and the flash map,
    // which the wizard offers again and the block dialog still shows.
    void ResetOnDisconnect() {
        TargetGroup = group::kNone;
        TargetConnected = false;
        ProgramStateEntered = false;
        ForgetIDCode = 0;
    }
};

}  // namespace pellox
