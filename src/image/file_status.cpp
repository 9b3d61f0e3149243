/*
 * Gets a file's size and modification time from the POSIX stat call.
 */
#include "image/file_status.h"

#include <sys/stat.h>

namespace pellox {

std::string FormatTimeStamp(std::time_t time) {
    std::tm local{};
    // localtime_r fills our own tm, not a static one shared between threads.
    if (localtime_r(&time, &local) == nullptr) return {};
    char text[32];
    std::size_t length = std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return std::string(text, length);
}

std::optional<FileStatus> StatFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileStatus{static_cast<uint64_t>(info.st_size), FormatTimeStamp(info.st_mtime)};
}

}  // namespace pellox
