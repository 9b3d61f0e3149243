// Sha256Hex through OpenSSL's libcrypto: its one-shot digest EVP_Digest with EVP_sha256,
// which uses the processor's SHA instructions where it has them.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>

#include "core/sha256.h"

namespace pellox {

std::string Sha256Hex(std::span<const uint8_t> data) {
    // A digest needs neither the system's OpenSSL configuration file, nor the tables of
    // every cipher's and digest's name (EVP_sha256 names its own), nor libcrypto's clean-up
    // when the program ends (the process's end frees its memory as well); together they
    // cost a short command such as `pellox image` a tenth of its time. The first call into
    // libcrypto decides; this file is the program's only one.
    constexpr uint64_t kInit = OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_DIGESTS |
                               OPENSSL_INIT_NO_ADD_ALL_CIPHERS | OPENSSL_INIT_NO_ATEXIT;
    static const bool initialised = OPENSSL_init_crypto(kInit, nullptr) == 1;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // EVP_Digest fails only when libcrypto cannot run at all (no memory); the fingerprint
    // then reads as empty.
    if (!initialised ||
        EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        return {};
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace pellox
