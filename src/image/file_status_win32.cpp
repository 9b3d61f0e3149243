#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <new>

#include "image/file_status.h"

namespace pellox {

namespace {

// 100 ns intervals between 1601-01-01 (the file times' start) and 1970-01-01.
constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ULL;
constexpr uint64_t kFileTimePerSecond = 10000000ULL;

std::time_t UnixTime(const FILETIME& time) {
    const uint64_t ticks = (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    return static_cast<std::time_t>((ticks - kUnixEpochInFileTime) / kFileTimePerSecond);
}

uint64_t Size(DWORD high, DWORD low) {
    return (uint64_t{high} << 32) | low;
}

// Closes the handle when the read is over, whichever way.
struct FileHandle {
    HANDLE handle;
    ~FileHandle() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};

}  // namespace

std::string FormatTimeStamp(std::time_t time) {
    std::tm local{};
    if (localtime_s(&local, &time) != 0) return {};
    char text[32];
    std::size_t length = std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return std::string(text, length);
}

std::optional<FileStatus> StatFile(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
    return FileStatus{Size(info.nFileSizeHigh, info.nFileSizeLow),
                      FormatTimeStamp(UnixTime(info.ftLastWriteTime))};
}

FileReadOutcome ReadRegularFileWith(
    const std::string& path, const std::function<bool(const FileStatus&, const ReadSome&)>& read) {
    // Read-only, others may go on reading and writing it; a folder does not open this way,
    // and a pipe or device is refused below. No text-mode translation: the bytes as stored.
    FileHandle file{::CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.handle == INVALID_HANDLE_VALUE || ::GetFileType(file.handle) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return FileReadOutcome::CannotOpen;
    }
    const uint64_t size = Size(info.nFileSizeHigh, info.nFileSizeLow);
    const FileStatus status{size, FormatTimeStamp(UnixTime(info.ftLastWriteTime))};
    try {
        const bool complete =
            read(status, [&file](char* room, std::size_t space) -> std::ptrdiff_t {
                // One read asks for at most 1 GB, what a DWORD count holds well.
                const DWORD ask =
                    static_cast<DWORD>(std::min<std::size_t>(space, std::size_t{1} << 30));
                DWORD got = 0;
                if (!::ReadFile(file.handle, room, ask, &got, nullptr)) return -1;
                return static_cast<std::ptrdiff_t>(got);
            });
        return complete ? FileReadOutcome::Read : FileReadOutcome::CannotRead;
    } catch (const std::bad_alloc&) {
        // A file far beyond any image (the file choice refuses such sizes before).
        return FileReadOutcome::CannotRead;
    }
}

}  // namespace pellox
