/*
 * Gives a test the master side of a pseudo-terminal and a look at the settings its device side
 * has. The constructor ends with an open master and the device's path, or with -1 and an empty
 * path. Send and Receive work on that master, while ReadLineSettings opens the device by path for
 * itself.
 */
#include "support/raw_pty.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/line_rate.h"

namespace pellox::testing {

RawPty::RawPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return;
    char name[256];
    // The device side can be opened only once it is granted and unlocked.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    path_ = name;
}

RawPty::~RawPty() {
    if (master_ >= 0) ::close(master_);
}

void RawPty::Send(const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    // A short write goes on from where it stopped; an error drops the rest without a report.
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::vector<uint8_t> RawPty::Receive(std::size_t count, int timeoutMs) {
    std::vector<uint8_t> got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd pfd{master_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
        uint8_t buf[512];
        // Asks for no more than is missing, so surplus bytes wait for the next call.
        ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - got.size()));
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

LineSettings ReadLineSettings(const std::string& device) {
    LineSettings s;
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // The caller then gets the defaults of LineSettings, with a rate of 0.
    if (fd < 0) return s;
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        s.eightDataBits = (tio.c_cflag & CSIZE) == CS8;
        s.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
        s.canonical = (tio.c_lflag & ICANON) != 0;
        s.echo = (tio.c_lflag & ECHO) != 0;
        s.parity = (tio.c_cflag & PARENB) != 0;
        s.softwareFlowControl = (tio.c_iflag & (IXON | IXOFF | IXANY)) != 0;
        s.parityMarking = (tio.c_iflag & (PARMRK | INPCK)) != 0;
    }
    s.outputRate = ReadOutputRate(fd);
    ::close(fd);
    return s;
}

// Each count includes ".", ".." and the directory's own descriptor, so compare two calls rather
// than take one as a total.
int CountOpenDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++count;
        ::closedir(dir);
    }
    return count;
}

}  // namespace pellox::testing
