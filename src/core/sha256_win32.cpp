// Sha256Hex on Windows: the hash of Windows' own cryptography (CNG, bcrypt.dll), so that
// pellox.exe still needs only the DLLs that come with Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <limits>

#include "core/sha256.h"

namespace pellox {
namespace {

constexpr ULONG kDigestBytes = 32;

// The algorithm and the hash of one digest, closed whichever way it ends.
struct Hashing {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~Hashing() {
        if (hash) ::BCryptDestroyHash(hash);
        if (algorithm) ::BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

bool Digest(std::span<const uint8_t> data, std::array<UCHAR, kDigestBytes>& digest) {
    Hashing h;
    if (!BCRYPT_SUCCESS(
            ::BCryptOpenAlgorithmProvider(&h.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(::BCryptCreateHash(h.algorithm, &h.hash, nullptr, 0, nullptr, 0, 0))) {
        return false;
    }
    // One call takes at most what a ULONG counts: larger data goes in pieces.
    constexpr std::size_t kPiece = std::numeric_limits<ULONG>::max();
    for (std::size_t at = 0; at < data.size(); at += kPiece) {
        const auto length = static_cast<ULONG>(std::min(kPiece, data.size() - at));
        if (!BCRYPT_SUCCESS(
                ::BCryptHashData(h.hash, const_cast<PUCHAR>(data.data() + at), length, 0))) {
            return false;
        }
    }
    return BCRYPT_SUCCESS(::BCryptFinishHash(h.hash, digest.data(), kDigestBytes, 0));
}

}  // namespace

std::string Sha256Hex(std::span<const uint8_t> data) {
    std::array<UCHAR, kDigestBytes> digest{};
    if (!Digest(data, digest)) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * kDigestBytes);
    for (UCHAR byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

}  // namespace pellox
