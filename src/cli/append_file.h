// A file that several processes may append to at once (the production log): each line goes
// out in one write at the file's end, so that lines of different processes never mix.
#pragma once

#include <string>

namespace pellox::cli {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (creating it when missing) `path` for appending; false with `error` set when it
    // cannot be.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const;
    // Appends `text` whole, in one write at the end of the file, and flushes it to the
    // system; false when it did not go out whole.
    bool Append(const std::string& text);

private:
    intptr_t handle_ = -1;  // a file descriptor, or a Windows handle
};

// The name of this machine, as a log line names where it was written.
std::string HostName();

}  // namespace pellox::cli
