// SHA-256 (FIPS 180-4), for fingerprints of image content in reports. The digest comes from
// the platform's cryptographic library, each in a file of its own (sha256_libcrypto.cpp:
// OpenSSL's libcrypto on Linux; sha256_win32.cpp: Windows' CNG), so that no other file
// includes that library.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pellox {

// The lower-case hexadecimal digest of `data` (64 digits); empty when the library cannot
// make one.
std::string Sha256Hex(std::span<const uint8_t> data);

}  // namespace pellox
