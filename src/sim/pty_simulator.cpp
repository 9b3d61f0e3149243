/*
 * Carries bytes between a pseudo-terminal and a simulated box. Start opens both sides of the
 * terminal and launches a thread on Run, which reads what a host wrote, hands it to the box and
 * writes the box's outputs back in order. Callers on other threads reach the box through methods
 * that take boxMutex_, which Run holds only while the box handles a chunk. Stop joins that thread
 * before it closes the descriptors.
 */
#include "sim/pty_simulator.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace pellox::sim {

namespace {
constexpr int kPollIntervalMs = 20;  // how soon Stop() is noticed

// Loops because the non-blocking master may take only part of the data: if 6 of 10 bytes go out,
// the next write starts at byte 6 with 4 left. A full terminal is waited on for up to 1000 ms at a
// time, then the write gives up with false.
bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, 1000) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}
}  // namespace

PtySimulator::PtySimulator(BoxSettings settings) : box_(settings) {}

PtySimulator::~PtySimulator() { Stop(); }

bool PtySimulator::Start() {
    if (running_) return true;
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return false;
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return false;
    }
    char name[256];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        master_ = -1;
        return false;
    }
    devicePath_ = name;
    // An open slave side keeps the master from reading EIO while no host is connected. Start goes
    // on even if this open fails.
    slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeeper_ >= 0) {
        // Raw until a host sets its own line settings, so nothing is echoed back.
        termios tio{};
        if (::tcgetattr(slaveKeeper_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slaveKeeper_, TCSANOW, &tio);
        }
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Set before the thread exists, since Run would otherwise see false and return at once.
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PtySimulator::Stop() {
    // The exchange ends Run's loop; the join must come before the closes below, because Run still
    // uses master_.
    if (running_.exchange(false) && thread_.joinable()) thread_.join();
    if (thread_.joinable()) thread_.join();
    if (!linkPath_.empty()) {
        ::unlink(linkPath_.c_str());
        linkPath_.clear();
    }
    if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
    if (master_ >= 0) ::close(master_);
    slaveKeeper_ = master_ = -1;
}

bool PtySimulator::LinkDevice(const std::string& link) {
    if (devicePath_.empty()) return false;
    ::unlink(link.c_str());
    if (::symlink(devicePath_.c_str(), link.c_str()) != 0) return false;
    // Kept only once the link exists, so that Stop removes it.
    linkPath_ = link;
    return true;
}

void PtySimulator::Run() {
    uint8_t chunk[4096];
    while (running_) {
        pollfd pfd{master_, POLLIN, 0};
        int ready = ::poll(&pfd, 1, kPollIntervalMs);
        if (ready <= 0) continue;
        ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0) {
            // EIO while no host holds the terminal; wait for the next one.
            ::usleep(kPollIntervalMs * 1000);
            continue;
        }
        std::vector<Output> outputs;
        std::size_t logBefore = 0;
        std::vector<LogEntry> newEntries;
        {
            std::lock_guard lock(boxMutex_);
            logBefore = box_.LogSize();
            outputs = box_.Receive(chunk, static_cast<std::size_t>(n));
            if (listener_) newEntries = box_.LogSince(logBefore);
        }
        // Called with boxMutex_ released, so a listener may call Log() without deadlock.
        for (const auto& e : newEntries) listener_(e);
        for (const Output& out : outputs) {
            // Milliseconds to microseconds: 10 becomes 10000. The pause also delays later outputs
            // and the next read.
            if (out.pauseBeforeMs > 0) ::usleep(static_cast<useconds_t>(out.pauseBeforeMs) * 1000);
            if (!out.bytes.empty()) WriteAll(master_, out.bytes.data(), out.bytes.size());
        }
    }
}

std::vector<LogEntry> PtySimulator::Log() const {
    std::lock_guard lock(boxMutex_);
    return box_.Log();
}

std::vector<Frame> PtySimulator::FramesReceived() const {
    std::lock_guard lock(boxMutex_);
    return box_.FramesReceived();
}

void PtySimulator::ClearLog() {
    std::lock_guard lock(boxMutex_);
    box_.ClearLog();
}

void PtySimulator::AddFault(Fault fault) {
    std::lock_guard lock(boxMutex_);
    box_.AddFault(std::move(fault));
}

void PtySimulator::SetLogListener(std::function<void(const LogEntry&)> listener) {
    std::lock_guard lock(boxMutex_);
    listener_ = std::move(listener);
}

}  // namespace pellox::sim
