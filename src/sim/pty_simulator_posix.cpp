#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "sim/options.h"
#include "sim/pty_simulator.h"

namespace pellox::sim {

namespace {
constexpr int kPollIntervalMs = 20;  // how soon Stop() is noticed

// Writes everything, waiting (bounded) while the host has not read what went before. That
// wait is the host's doing, so the box does not count as working meanwhile.
bool WriteAll(int fd, const uint8_t* data, std::size_t size, std::atomic<bool>& answering) {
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
            answering = false;
            int ready = ::poll(&pfd, 1, 1000);
            answering = true;
            if (ready <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

// Keeps a pause of `us` microseconds without the tens of microseconds a sleeping thread is
// often woken late: it sleeps until shortly before the end, then watches the clock. The
// watched part is short and only comes with paced replies, which are measured.
void PauseFor(int64_t us) {
    using Clock = std::chrono::steady_clock;
    constexpr int64_t kWatchedUs = 200;
    const auto end = Clock::now() + std::chrono::microseconds(us);
    if (us > kWatchedUs) ::usleep(static_cast<useconds_t>(us - kWatchedUs));
    while (Clock::now() < end) {
    }
}
}  // namespace

PtySimulator::PtySimulator(BoxSettings settings) : box_(settings) {}

PtySimulator::~PtySimulator() {
    Stop();
}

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
    // The keeper holds the terminal while no host has it open, so that the master
    // side does not read EIO between two hosts.
    slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveKeeper_ >= 0 && box_.Settings().rawLine) {
        termios tio{};
        if (::tcgetattr(slaveKeeper_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slaveKeeper_, TCSANOW, &tio);
        }
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PtySimulator::Stop() {
    if (running_.exchange(false) && thread_.joinable()) thread_.join();
    if (thread_.joinable()) thread_.join();
    if (!linkPath_.empty()) {
        ::unlink(linkPath_.c_str());
        linkPath_.clear();
    }
    std::lock_guard lock(lineMutex_);
    if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
    if (master_ >= 0) ::close(master_);
    slaveKeeper_ = master_ = -1;
}

void PtySimulator::HangUp() {
    std::lock_guard lock(lineMutex_);
    // Closing the master side hangs the terminal up for every process that has it open.
    if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
    if (master_ >= 0) ::close(master_);
    slaveKeeper_ = master_ = -1;
    unplugged_ = true;
}

void PtySimulator::Unplug() {
    if (unplugged_) return;
    if (!running_) {
        HangUp();
        return;
    }
    unplugRequested_ = true;
    // The simulator's thread notices within one poll interval.
    for (int i = 0; i < 200 && !unplugged_; ++i) ::usleep(5000);
}

bool PtySimulator::WaitUntilAnswered(int timeoutMs) {
    return WaitUntilSettled(timeoutMs, answering_);
}

bool PtySimulator::WaitUntilQuiet(int timeoutMs) {
    return WaitUntilSettled(timeoutMs, sending_);
}

bool PtySimulator::WaitUntilSettled(int timeoutMs, const std::atomic<bool>& busy) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool pending = false;
        {
            std::lock_guard lock(lineMutex_);
            if (unplugged_ || master_ < 0) return true;
            // poll() on a terminal with nothing readable first pushes the bytes still on
            // their way through the kernel, so these two also settle the hand-over in
            // both directions.
            pollfd fds[2] = {{master_, POLLIN, 0}, {slaveKeeper_, POLLIN, 0}};
            ::poll(fds, slaveKeeper_ >= 0 ? 2 : 1, 0);
            pending = (fds[0].revents & POLLIN) != 0;
        }
        if (!pending && !busy) {
            // Look once more: the thread may have taken the bytes but not yet said so.
            std::lock_guard lock(lineMutex_);
            if (master_ < 0) return true;
            pollfd fds[2] = {{master_, POLLIN, 0}, {slaveKeeper_, POLLIN, 0}};
            if (::poll(fds, slaveKeeper_ >= 0 ? 2 : 1, 0) >= 0 && !(fds[0].revents & POLLIN) &&
                !busy) {
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::usleep(200);
    }
}

bool PtySimulator::LinkDevice(const std::string& link) {
    if (devicePath_.empty()) return false;
    ::unlink(link.c_str());
    if (::symlink(devicePath_.c_str(), link.c_str()) != 0) return false;
    linkPath_ = link;
    return true;
}

void PtySimulator::Run() {
    // A real box answers at its own pace whatever the host is busy with. On a loaded
    // machine a thread of ordinary priority can be left waiting longer than the 10 ms the
    // probe allows, so the simulated box asks for a higher priority where it may (root);
    // elsewhere it keeps the one it has.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -10);
    // The wire time of a frame is kept to the microsecond; the default slack of 50 us that
    // the kernel may add to every sleep would add up to a fifth of a millisecond a page.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    uint8_t chunk[4096];
    while (running_) {
        if (unplugRequested_) {
            HangUp();
            return;
        }
        pollfd pfd{master_, POLLIN, 0};
        int ready = ::poll(&pfd, 1, kPollIntervalMs);
        if (ready <= 0) continue;
        sending_ = true;
        answering_ = true;
        ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0) {
            // EIO while no host holds the terminal; wait for the next one.
            answering_ = false;
            sending_ = false;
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
        for (const auto& e : newEntries) listener_(e);
        for (const Output& out : outputs) {
            if (out.pauseBeforeUs > 0) {
                // A pause the box keeps on purpose: it is not working on the input.
                answering_ = false;
                PauseFor(out.pauseBeforeUs);
                answering_ = true;
            }
            if (out.hangUp) {
                HangUp();
                answering_ = false;
                sending_ = false;
                return;
            }
            if (!out.bytes.empty())
                WriteAll(master_, out.bytes.data(), out.bytes.size(), answering_);
        }
        answering_ = false;
        sending_ = false;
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

std::shared_ptr<FlashTarget> ApplyOptions(const SimOptions& options, PtySimulator& simulator) {
    auto target = std::make_shared<FlashTarget>(MakeTargetConfig(options.target));
    simulator.WithBox([&target, &options](Box& box) {
        box.AddTarget(target);
        if (options.replay) box.Replay(options.replay, ReplayPaceOf(options, true));
    });
    for (const Fault& f : options.faults) simulator.AddFault(f);
    return target;
}

}  // namespace pellox::sim
