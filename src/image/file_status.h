// Size and last-modification time of a file, as the reader records them and as the
// file choice compares them.
#pragma once

#include <cstdint>
#include <ctime>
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

}  // namespace pellox
