// POSIX termios backend of SerialPort.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "link/serial_port.h"
#include "link/serial_rate.h"

namespace pellox {

// The descriptor in `handle` is all this backend keeps.
struct SerialPort::PlatformState {};

namespace {

// Raw byte transport whatever the driver's defaults were: no line editing, echo, signals,
// character translation, software flow control (a freshly plugged USB serial device starts
// with XON/XOFF on, which would swallow the bytes 0x11 and 0x13 of a reply), parity or
// break handling. Hardware flow control and the modem lines stay as the driver set them.
void MakeRaw(termios& tio) {
    tio.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                               ICRNL | IUCLC | IXON | IXOFF | IXANY | IMAXBEL);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
    tio.c_cflag |= CS8 | CSTOPB | CREAD;  // 8 data bits, no parity, 2 stop bits
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

}  // namespace

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::Open(const std::string& device, int bitRate) {
    if (isOpen) return true;
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        openError_ = errno;
        return false;
    }
    auto fail = [this, fd](int error) {
        openError_ = error;
        ::close(fd);
        return false;
    };
    // Exclusive use: the advisory lock holds against every process (root included),
    // TIOCEXCL keeps out programs that do not lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);
    if (!::isatty(fd)) return fail(ENOTTY);
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return fail(errno);
    MakeRaw(tio);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return fail(errno);
    if (!SetSerialBitRate(fd, bitRate)) return fail(errno ? errno : EINVAL);
    ::ioctl(fd, TIOCEXCL);
    ::tcflush(fd, TCIOFLUSH);
    handle = fd;
    device_ = device;
    openError_ = 0;
    isOpen = true;
    return true;
}

bool SerialPort::Close() {
    if (!isOpen || handle < 0) return true;
    ::ioctl(handle, TIOCNXCL);
    ::close(handle);  // releases the lock too
    handle = -1;
    isOpen = false;
    device_.clear();
    return true;
}

int SerialPort::BytesWaiting() {
    if (!isOpen || handle < 0) return 0;
    // The driver hands received bytes to the line discipline from a kernel worker; a poll
    // that finds nothing readable first completes that hand-over, so the count below also
    // holds the bytes that have reached the port but not yet the queue.
    pollfd pfd{handle, POLLIN, 0};
    ::poll(&pfd, 1, 0);
    int queued = 0;
    if (::ioctl(handle, FIONREAD, &queued) != 0 || queued < 0) return 0;
    return queued;
}

intptr_t SerialPort::ArmInputWatch() {
    return isOpen && handle >= 0 ? handle : 0;
}

bool SerialPort::Gone() {
    if (!isOpen || handle < 0) return false;
    pollfd pfd{handle, POLLIN, 0};
    if (::poll(&pfd, 1, 0) < 0) return false;
    return (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool SerialPort::WaitForInput(int64_t timeoutUs) {
    if (!isOpen || handle < 0) return false;
    if (timeoutUs < 0) timeoutUs = 0;
    timespec limit{};
    limit.tv_sec = static_cast<time_t>(timeoutUs / 1000000);
    limit.tv_nsec = static_cast<long>(timeoutUs % 1000000) * 1000;
    pollfd pfd{handle, POLLIN, 0};
    // A hung-up device reports POLLHUP at once; with nothing to read it counts as no input,
    // so the caller falls back to its own pace instead of spinning.
    if (::ppoll(&pfd, 1, &limit, nullptr) <= 0) return false;
    return BytesWaiting() > 0;
}

int SerialPort::Read(uint8_t* buffer, int maximum) {
    if (!isOpen || handle < 0 || buffer == nullptr || maximum <= 0) return 0;
    int queued = BytesWaiting();
    if (queued == 0) return 0;
    int wanted = maximum < queued ? maximum : queued;
    ssize_t got;
    do {
        got = ::read(handle, buffer, static_cast<size_t>(wanted));
    } while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<int>(got) : 0;
}

int SerialPort::Write(const uint8_t* buffer, int count) {
    if (!isOpen || handle < 0 || buffer == nullptr || count <= 0) return 0;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    int written = 0;
    while (written < count) {
        ssize_t n = ::write(handle, buffer + written, static_cast<size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return 0;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ::tcflush(handle, TCOFLUSH);
            return 0;
        }
        pollfd pfd{handle, POLLOUT, 0};
        int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return 0;
        if (ready > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) return 0;
    }
    return written;
}

bool SerialPort::SendByte(uint8_t value) {
    Write(&value, 1);
    return true;
}

}  // namespace pellox
