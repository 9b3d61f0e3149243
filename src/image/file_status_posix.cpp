#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "image/file_status.h"

namespace pellox {

std::string FormatTimeStamp(std::time_t time) {
    std::tm local{};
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

FileReadOutcome ReadRegularFileWith(
    const std::string& path, const std::function<bool(const FileStatus&, const ReadSome&)>& read) {
    // Non-blocking, so that a FIFO given as the path cannot hang the open; anything but a
    // regular file is refused below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) ::close(fd);
        return FileReadOutcome::CannotOpen;
    }
    const FileStatus status{static_cast<uint64_t>(info.st_size), FormatTimeStamp(info.st_mtime)};
    bool complete = false;
    try {
        complete = read(status, [fd](char* room, std::size_t size) -> std::ptrdiff_t {
            for (;;) {
                ssize_t got = ::read(fd, room, size);
                if (got >= 0 || errno != EINTR) return got;
            }
        });
    } catch (const std::bad_alloc&) {
        // A file far beyond any image (the file choice refuses such sizes before).
        complete = false;
    }
    ::close(fd);
    return complete ? FileReadOutcome::Read : FileReadOutcome::CannotRead;
}

}  // namespace pellox
