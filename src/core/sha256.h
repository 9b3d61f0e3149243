// SHA-256 (FIPS 180-4), for fingerprints of image content in reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pellox {

class Sha256 {
public:
    Sha256();
    void Update(const void* data, std::size_t length);
    std::array<uint8_t, 32> Finish();  // the object is spent afterwards

    // Lower-case hexadecimal digest of `length` bytes.
    static std::string Hex(const void* data, std::size_t length);
    static std::string ToHex(const std::array<uint8_t, 32>& digest);

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace pellox
