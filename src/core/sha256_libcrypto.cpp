// Sha256Hex through OpenSSL's libcrypto: its one-shot digest EVP_Digest with EVP_sha256,
// which uses the processor's SHA instructions where it has them.
//
// libcrypto is loaded when first needed (dlopen), not with the program: loading it (its
// relocations, its pages) and making its digest ready costs a short command such as
// `pellox image` a quarter of its time, which Sha256Prepare spends on a thread of its own
// while the command reads its file.
#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <array>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/sha256.h"

#define PELLOX_TEXT(x) #x
#define PELLOX_NUMBER_TEXT(x) PELLOX_TEXT(x)

namespace pellox {
namespace {

// The library of the version the program was built against, such as libcrypto.so.3.
constexpr const char* kLibcrypto = "libcrypto.so." PELLOX_NUMBER_TEXT(OPENSSL_VERSION_MAJOR);

// The functions the digest takes; all null when libcrypto cannot be loaded.
struct Libcrypto {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
};

Libcrypto LoadLibcrypto() {
    void* library = ::dlopen(kLibcrypto, RTLD_NOW | RTLD_LOCAL);
    if (!library) return {};
    auto init =
        reinterpret_cast<decltype(&OPENSSL_init_crypto)>(::dlsym(library, "OPENSSL_init_crypto"));
    Libcrypto functions{reinterpret_cast<decltype(&EVP_Digest)>(::dlsym(library, "EVP_Digest")),
                        reinterpret_cast<decltype(&EVP_sha256)>(::dlsym(library, "EVP_sha256"))};
    if (!init || !functions.digest || !functions.sha256) return {};
    // A digest needs neither the system's OpenSSL configuration file, nor the tables of
    // every cipher's and digest's name (EVP_sha256 names its own), nor libcrypto's clean-up
    // when the program ends (the process's end frees its memory as well); each costs a
    // short command time. The first call into libcrypto decides; this file is the
    // program's only one.
    constexpr uint64_t kInit = OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_DIGESTS |
                               OPENSSL_INIT_NO_ADD_ALL_CIPHERS | OPENSSL_INIT_NO_ATEXIT;
    if (init(kInit, nullptr) != 1) return {};
    // The first digest fetches SHA-256 from libcrypto's provider: done here, ahead.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (functions.digest("", 0, digest.data(), &length, functions.sha256(), nullptr) != 1) {
        return {};
    }
    return functions;
}

// libcrypto loaded once: on the thread Start makes, or at the first Get.
class Loader {
public:
    ~Loader() {
        if (thread_.joinable()) thread_.join();
    }
    void Start() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (started_) return;
        try {
            thread_ = std::thread([this] { functions_ = LoadLibcrypto(); });
            started_ = true;
        } catch (const std::system_error&) {
            // No thread to be had: Get loads it.
        }
    }
    const Libcrypto& Get() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_) {
            started_ = true;
            functions_ = LoadLibcrypto();
        } else if (thread_.joinable()) {
            thread_.join();
        }
        return functions_;
    }

private:
    std::mutex mutex_;
    std::thread thread_;
    bool started_ = false;
    Libcrypto functions_;
};

Loader& TheLoader() {
    static Loader loader;
    return loader;
}

}  // namespace

void Sha256Prepare() {
    TheLoader().Start();
}

std::string Sha256Hex(std::span<const uint8_t> data) {
    const Libcrypto& libcrypto = TheLoader().Get();
    if (!libcrypto.digest) return {};
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // EVP_Digest fails only when libcrypto cannot run at all (no memory); the fingerprint
    // then reads as empty.
    if (libcrypto.digest(data.data(), data.size(), digest.data(), &length, libcrypto.sha256(),
                         nullptr) != 1) {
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
