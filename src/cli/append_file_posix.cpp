#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "cli/append_file.h"

namespace pellox::cli {

AppendFile::~AppendFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool AppendFile::Open(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    handle_ = fd;
    return true;
}

bool AppendFile::IsOpen() const {
    return handle_ >= 0;
}

bool AppendFile::Append(const std::string& text) {
    if (handle_ < 0) return false;
    // With O_APPEND the one write lands at the end of the file as a whole, whatever other
    // processes append meanwhile.
    ssize_t written;
    do {
        written = ::write(static_cast<int>(handle_), text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(text.size());
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = "";
    if (::gethostname(name, sizeof name) != 0) return "";
    name[HOST_NAME_MAX] = '\0';
    return name;
}

}  // namespace pellox::cli
