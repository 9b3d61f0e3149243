// Reading real files where only POSIX systems can set the scene: the time zone of the
// time stamp, and a firmware file that is busy for writing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "image/file_status.h"
#include "unit/image_fixture.h"

extern char** environ;

namespace pellox::testing {
namespace {

TEST(ImageFile, TimeStampIsLocalTimeInFourteenDigits) {
    const char* before = getenv("TZ");
    std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(FormatTimeStamp(0), "19700101000000");
    EXPECT_EQ(FormatTimeStamp(1700000000), "20231114221320");
    setenv("TZ", "UTC-2", 1);  // two hours east
    tzset();
    EXPECT_EQ(FormatTimeStamp(0), "19700101020000");
    if (saved) {
        setenv("TZ", saved->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// A firmware file that may not be written still reads: it is opened for reading only.
// The file is read-only and, being a running program, busy for writing even for root.
TEST(ImageFile, ReadOnlyFirmwareFileReads) {
    TempDir dir;
    std::string path = dir.Path() + "/firmware.bin";
    std::filesystem::copy_file("/bin/sleep", path);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    pid_t child = 0;
    char arg0[] = "firmware.bin";
    char arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    ASSERT_EQ(posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);
    ReadFile read;
    bool ok = read.Run(path, group::kRX1xx, /*binary=*/true);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(ok) << read.messages.Last();
    std::string content = ReadWhole(path);
    ASSERT_LE(content.size(), kImageBufferSize);
    // A last partial page counts, its tail at 0xFF.
    EXPECT_EQ(read.image->PageCount, (content.size() + 255) / 256);
    EXPECT_EQ(0, std::memcmp(read.image->ImageBuffer.data(), content.data(), content.size()));
    EXPECT_EQ(read.image->LoadedBinaryMode, 1);
}

}  // namespace
}  // namespace pellox::testing
