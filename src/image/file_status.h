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

// Reads on from an open file into the room given: the count of bytes it put there, 0 at the
// end, negative on a failed read.
using ReadSome = std::function<std::ptrdiff_t(char* room, std::size_t size)>;

// Fills `content`'s data and length through `readSome`, starting with room for `sizeHint`
// bytes and one more, so that a file of that size ends without growing. False on a failed
// read; std::bad_alloc when the content does not fit in memory.
bool ReadUntilEnd(std::size_t sizeHint, FileContent& content, const ReadSome& readSome);

// Opens the regular file at `path` read-only and hands its status and its reading to `read`,
// which returns false when a read failed; closes it then. Opening never waits (a FIFO named
// as the path cannot hang it). CannotRead also when `read` runs out of memory
// (std::bad_alloc). One implementation a platform.
FileReadOutcome ReadRegularFileWith(
    const std::string& path, const std::function<bool(const FileStatus&, const ReadSome&)>& read);

// Reads the regular file at `path` whole into `content`, read-only, through
// ReadRegularFileWith.
FileReadOutcome ReadRegularFile(const std::string& path, FileContent& content);

}  // namespace pellox
