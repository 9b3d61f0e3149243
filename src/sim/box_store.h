// The box's own store, as the simulated box keeps it: the records of a Load (0x20 start,
// 0x21 records, 0x22 end) and of a firmware update (0x23 start, 0x24 records, 0x25 end,
// 0x26 restart), each kept by its box address so that a test can read back what arrived.
// The store reads the frames itself; it shares nothing with the program's own code.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "sim/box.h"

namespace pellox::sim {

inline constexpr uint8_t kCodeLoadStart = 0x20;
inline constexpr uint8_t kCodeLoadRecord = 0x21;
inline constexpr uint8_t kCodeLoadEnd = 0x22;
inline constexpr uint8_t kCodeFirmwareStart = 0x23;
inline constexpr uint8_t kCodeFirmwareRecord = 0x24;
inline constexpr uint8_t kCodeFirmwareEnd = 0x25;
inline constexpr uint8_t kCodeRestart = 0x26;

// Where the records live in the box.
inline constexpr uint32_t kStoreTitle = 0xFFF48000;
inline constexpr uint32_t kStoreTarget = 0xFFF48100;
inline constexpr uint32_t kStoreParameters = 0xFFF48200;
inline constexpr uint32_t kStorePageList = 0xFFF48300;
inline constexpr uint32_t kStorePages = 0xFFF4B000;
// Where the title record's frame carries the ID code (record byte 128), and its length.
inline constexpr std::size_t kStoreTitleIdCodeAt = 8 + 128;
inline constexpr std::size_t kIdCodeLength = 16;
inline constexpr std::size_t kStoreRecordSize = 256;
// A record frame: 0xAA, code, count 260, 32-bit address, 256 bytes.
inline constexpr std::size_t kStoreFrameSize = 8 + kStoreRecordSize;

// The records of one transfer, by box address (each kStoreRecordSize bytes).
struct StoreTransfer {
    bool started = false;  // its start command came
    bool closed = false;   // its end command came after the start
    bool refused = false;  // a record was refused; the transfer is spoilt
    std::map<uint32_t, Bytes> records;

    const Bytes* Record(uint32_t address) const {
        auto it = records.find(address);
        return it == records.end() ? nullptr : &it->second;
    }
    // The page records from kStorePages on, joined, as long as they follow each other.
    Bytes Pages() const;
};

class BoxStore {
public:
    static bool Handles(uint8_t code) { return code >= kCodeLoadStart && code <= kCodeRestart; }
    // The length of a store frame: records 4 + count, the commands 2.
    static std::size_t FrameLength(uint8_t code, uint16_t count);

    // The answer to a store frame; nullopt where the box answers only the last of the
    // page-list records that the parameter record announced.
    std::optional<Bytes> Handle(const Frame& frame);

    const StoreTransfer& Load() const { return load_; }
    const StoreTransfer& Firmware() const { return firmware_; }
    int Restarts() const { return restarts_; }

private:
    std::optional<Bytes> Record(StoreTransfer& transfer, const Frame& frame, bool load);

    StoreTransfer load_;
    StoreTransfer firmware_;
    int restarts_ = 0;
    uint32_t pageListRecordsDue_ = 0;  // page-list records still to come before the answer
};

}  // namespace pellox::sim
