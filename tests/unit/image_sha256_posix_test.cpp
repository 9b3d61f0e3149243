// The digest of a 3 MB image against sha256sum of coreutils, which a POSIX system runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/sha256.h"

namespace pellox {
namespace {

// The largest file an image is read from (3,000,000 bytes), against sha256sum of coreutils.
TEST(Sha256, ThreeMegabytesAsSha256sumHasIt) {
    std::vector<uint8_t> bytes(3000000);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    const std::string path = ::testing::TempDir() + "pellox_sha256_" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    FILE* pipe = ::popen(("sha256sum " + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::remove(path.c_str());
    ASSERT_TRUE(read);
    EXPECT_EQ(Sha256Hex(bytes), std::string(line).substr(0, 64));
}

}  // namespace
}  // namespace pellox
