// The digest that `pellox image` prints for the image pages.
#include <gtest/gtest.h>

#include <string>

#include "core/sha256.h"

namespace pellox {
namespace {

// Compares Sha256Hex with fixed digests, passing each string as raw bytes with an explicit size,
// so no terminator is hashed.
std::string Digest(const std::string& text) {
    return Sha256Hex({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// The lengths probe the padding: 64 bytes fill one block exactly, so the padding needs a second,
// while empty input is padding alone.
TEST(Sha256, KnownVectors) {
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: two blocks
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const auto& c : cases) {
        // The size identifies the case without printing a million characters on failure.
        SCOPED_TRACE(c.input.size());
        EXPECT_EQ(Digest(c.input), c.digest);
    }
}

}  // namespace
}  // namespace pellox
