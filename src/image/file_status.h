// Size and last-modification time of a file, as the reader records them and as the
// file choice compares them; and the whole content of a file, read at once. These are the
// image layer's file access, one implementation a platform.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellox {

struct FileStatus {
    uint64_t size = 0;
    std::string timeStamp;  // last modification, local time, "%Y%m%d%H%M%S"
};

// The time in local time as 14 digits, year first; empty when the time cannot be
// converted.
std::string FormatTimeStamp(std::time_t time);

// Status of the file at `path`; nullopt when it cannot be taken.
std::optional<FileStatus> StatFile(const std::string& path);

// A file read whole: its status when it was opened and its bytes, exactly as stored.
struct FileContent {
    FileStatus status;
    std::unique_ptr<char[]> data;
    std::size_t length = 0;
};

enum class FileReadOutcome {
    Read,
    CannotOpen,  // missing, not readable, or not a regular file (a folder, a FIFO, a device)
    CannotRead,  // opened, but a read failed or the content does not fit in memory
};

// Fills `content`'s data and length through `readSome` (the count of bytes it put into the
// room given, 0 at the end, negative on a failed read), starting with room for `sizeHint`
// bytes and one more, so that a file of that size ends without growing. False on a failed
// read; std::bad_alloc when the content does not fit in memory.
bool ReadUntilEnd(std::size_t sizeHint, FileContent& content,
                  const std::function<std::ptrdiff_t(char*, std::size_t)>& readSome);

// Reads the regular file at `path` whole into `content`, read-only. Opening never waits
// (a FIFO named as the path cannot hang it).
FileReadOutcome ReadRegularFile(const std::string& path, FileContent& content);

}  // namespace pellox
