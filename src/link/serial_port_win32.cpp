// Win32 backend of SerialPort: the COM device opened by number with overlapped I/O, each
// transfer waited for (bounded) before the call returns.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "link/com_port.h"
#include "link/serial_port.h"

namespace pellox {

namespace {

constexpr DWORD kQueueBytes = 10000;                    // driver input and output queue
constexpr DWORD kDriverWriteTimeoutMs = 5000;           // the driver's own limit; ours is shorter
constexpr DWORD kReadWaitMs = 2000;                     // a read the driver did not finish at once
constexpr int64_t kLongestWaitMs = 24LL * 3600 * 1000;  // WaitForInput: beyond any caller

// The errno value that tells the same as a Win32 error of CreateFile. A COM port that
// another program holds is refused with "access denied": every user may open a free one.
int ErrnoOfOpenError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return EBUSY;
        default:
            return EIO;
    }
}

// A raw byte transport whatever the driver reported: the requested rate, 8 data bits, two
// stop bits, no parity, and no flow control of any kind (no CTS, DSR or DTR/RTS handshake,
// no XON/XOFF, no DSR sensitivity). Nothing is dropped or replaced (NUL bytes, bytes with
// errors) and an error does not stall the port. DTR and RTS stay as the driver set them,
// asserted where the driver had them handshake.
void MakeRawLine(DCB& dcb, DWORD bitRate) {
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = bitRate;
    dcb.ByteSize = 8;
    dcb.StopBits = TWOSTOPBITS;
    dcb.Parity = NOPARITY;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE) dcb.fDtrControl = DTR_CONTROL_ENABLE;
    if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_TOGGLE) {
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
    }
}

}  // namespace

struct SerialPort::PlatformState {
    HANDLE device = INVALID_HANDLE_VALUE;
    OVERLAPPED readOverlapped{};   // its event is the read event
    OVERLAPPED writeOverlapped{};  // its event is the write event
    OVERLAPPED waitOverlapped{};   // waits for input (WaitForInput)
    OVERLAPPED watchOverlapped{};  // the watch of an event loop (ArmInputWatch)
    DWORD watchEvents = 0;
    bool watchPending = false;

    ~PlatformState() {
        // A watch still pending ends before its structure goes: setting the mask again makes
        // the driver complete it.
        if (watchPending && device != INVALID_HANDLE_VALUE) {
            ::SetCommMask(device, EV_RXCHAR);
            DWORD ignored = 0;
            ::GetOverlappedResult(device, &watchOverlapped, &ignored, TRUE);
        }
        if (readOverlapped.hEvent) ::CloseHandle(readOverlapped.hEvent);
        if (writeOverlapped.hEvent) ::CloseHandle(writeOverlapped.hEvent);
        if (waitOverlapped.hEvent) ::CloseHandle(waitOverlapped.hEvent);
        if (watchOverlapped.hEvent) ::CloseHandle(watchOverlapped.hEvent);
        if (device != INVALID_HANDLE_VALUE) ::CloseHandle(device);
    }
};

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::Open(const std::string& device, int bitRate) {
    if (isOpen) return true;
    const int number = ComPortNumber(device);
    if (number <= 0 || bitRate <= 0) {
        openError_ = number <= 0 ? ENOENT : EINVAL;
        return false;
    }
    auto state = std::make_unique<PlatformState>();
    // Exclusive (no sharing), an existing device only, overlapped transfers.
    state->device =
        ::CreateFileA(ComDeviceName(number).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (state->device == INVALID_HANDLE_VALUE) {
        openError_ = ErrnoOfOpenError(::GetLastError());
        return false;
    }
    // A read returns at once with what is queued; a write has the driver's own limit
    // besides the wait in Write.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = kDriverWriteTimeoutMs;
    ::SetCommTimeouts(state->device, &timeouts);
    // Manual reset, not signalled.
    state->readOverlapped.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    state->writeOverlapped.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    state->waitOverlapped.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    state->watchOverlapped.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ::GetCommState(state->device, &dcb);
    MakeRawLine(dcb, static_cast<DWORD>(bitRate));
    if (!::SetCommState(state->device, &dcb) ||
        !::SetupComm(state->device, kQueueBytes, kQueueBytes) || !state->readOverlapped.hEvent ||
        !state->writeOverlapped.hEvent) {
        openError_ = EINVAL;
        return false;  // the state's destructor closes what was opened
    }
    ::PurgeComm(state->device, PURGE_RXCLEAR | PURGE_TXCLEAR);
    platform_ = std::move(state);
    device_ = device;
    openError_ = 0;
    isOpen = true;
    return true;
}

bool SerialPort::Close() {
    if (!isOpen || !platform_) return true;
    platform_.reset();  // the read event, the write event, then the device
    isOpen = false;
    device_.clear();
    return true;
}

int SerialPort::BytesWaiting() {
    if (!isOpen || !platform_) return 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(platform_->device, &errors, &status)) return 0;
    return static_cast<int>(status.cbInQue);
}

intptr_t SerialPort::ArmInputWatch() {
    if (!isOpen || !platform_) return 0;
    PlatformState& p = *platform_;
    HANDLE event = p.watchOverlapped.hEvent;
    if (p.watchPending) {
        // The wait started before is still on; once it has ended, a new one starts.
        DWORD ignored = 0;
        if (!::GetOverlappedResult(p.device, &p.watchOverlapped, &ignored, FALSE) &&
            ::GetLastError() == ERROR_IO_INCOMPLETE) {
            return reinterpret_cast<intptr_t>(event);
        }
        p.watchPending = false;
    }
    // Bytes already queued: the loop hears of them at once.
    if (BytesWaiting() > 0) {
        ::SetEvent(event);
        return reinterpret_cast<intptr_t>(event);
    }
    if (::WaitCommEvent(p.device, &p.watchEvents, &p.watchOverlapped)) {
        ::SetEvent(event);  // a byte came while the wait started
    } else if (::GetLastError() == ERROR_IO_PENDING) {
        p.watchPending = true;  // the driver signals the event when a byte arrives
    }
    return reinterpret_cast<intptr_t>(event);
}

bool SerialPort::Gone() {
    if (!isOpen || !platform_) return false;
    // A device that was pulled out answers no status query any more.
    DWORD errors = 0;
    COMSTAT status{};
    return !::ClearCommError(platform_->device, &errors, &status);
}

bool SerialPort::WaitForInput(int64_t timeoutUs) {
    if (!isOpen || !platform_) return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::microseconds(std::max<int64_t>(timeoutUs, 0));
    HANDLE device = platform_->device;
    OVERLAPPED& overlapped = platform_->waitOverlapped;
    for (;;) {
        if (BytesWaiting() > 0) return true;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        // Whole milliseconds, rounded up, so that the wait is never shorter than asked.
        const int64_t ms = std::min<int64_t>(
            std::chrono::ceil<std::chrono::milliseconds>(left).count(), kLongestWaitMs);
        // The driver may report bytes that came before (and are read by now): then the
        // loop looks again and waits for the rest of the time.
        DWORD events = 0;
        if (::WaitCommEvent(device, &events, &overlapped)) continue;
        if (::GetLastError() != ERROR_IO_PENDING) return false;
        if (::WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
            // Setting the mask again ends the wait that is still pending.
            ::SetCommMask(device, EV_RXCHAR);
            DWORD ignored = 0;
            ::GetOverlappedResult(device, &overlapped, &ignored, TRUE);
        }
    }
}

int SerialPort::Read(uint8_t* buffer, int maximum) {
    if (!isOpen || !platform_ || buffer == nullptr || maximum <= 0) return 0;
    const int queued = BytesWaiting();
    if (queued == 0) return 0;
    const DWORD wanted = static_cast<DWORD>(maximum < queued ? maximum : queued);
    HANDLE device = platform_->device;
    OVERLAPPED& overlapped = platform_->readOverlapped;
    DWORD got = 0;
    if (!::ReadFile(device, buffer, wanted, nullptr, &overlapped)) {
        if (::GetLastError() != ERROR_IO_PENDING) return 0;
        if (::WaitForSingleObject(overlapped.hEvent, kReadWaitMs) != WAIT_OBJECT_0) {
            // Not finished in time: the read ends here with what it has.
            ::CancelIo(device);
            ::GetOverlappedResult(device, &overlapped, &got, TRUE);
            return static_cast<int>(got);
        }
    }
    if (!::GetOverlappedResult(device, &overlapped, &got, FALSE)) return 0;
    return static_cast<int>(got);
}

int SerialPort::Write(const uint8_t* buffer, int count) {
    if (!isOpen || !platform_ || buffer == nullptr || count <= 0) return 0;
    HANDLE device = platform_->device;
    OVERLAPPED& overlapped = platform_->writeOverlapped;
    DWORD written = 0;
    if (!::WriteFile(device, buffer, static_cast<DWORD>(count), nullptr, &overlapped)) {
        if (::GetLastError() != ERROR_IO_PENDING) return 0;
        if (::WaitForSingleObject(overlapped.hEvent, kWriteTimeoutMs) != WAIT_OBJECT_0) {
            // Not finished in time: the write is cancelled and what is left of it discarded,
            // so that no tail of it reaches the box in front of the next frame.
            ::CancelIo(device);
            ::PurgeComm(device, PURGE_TXABORT | PURGE_TXCLEAR);
            ::GetOverlappedResult(device, &overlapped, &written, TRUE);
            return 0;
        }
    }
    if (!::GetOverlappedResult(device, &overlapped, &written, FALSE)) return 0;
    return static_cast<int>(written);
}

bool SerialPort::SendByte(uint8_t value) {
    Write(&value, 1);
    return true;
}

}  // namespace pellox
