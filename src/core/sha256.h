// SHA-256 (FIPS 180-4), for fingerprints of image content in reports. The digest comes from
// the platform's cryptographic library, in a file of its own (sha256_libcrypto.cpp: OpenSSL's
// libcrypto), so that no other file includes that library.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pellox {

// The lower-case hexadecimal digest of `data` (64 digits); empty when the library cannot
// be had.
std::string Sha256Hex(std::span<const uint8_t> data);

// Makes the library ready on a thread of its own while the caller goes on, for a caller
// that will want a digest after other work (a whole-process command such as `pellox image`
// reads its file meanwhile). Optional: Sha256Hex makes it ready itself.
void Sha256Prepare();

}  // namespace pellox
