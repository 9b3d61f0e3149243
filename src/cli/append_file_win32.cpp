/*
 * Appends text through a Windows file handle that has append access alone, with -1 in `handle_`
 * meaning that no file is open, and looks up the machine's name.
 */
#include <windows.h>

#include "cli/append_file.h"

namespace pellox::cli {

AppendFile::~AppendFile() {
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool AppendFile::Open(const std::string& path, std::string& error) {
    // FILE_APPEND_DATA alone: every write goes to the end of the file, as one piece.
    const HANDLE h = ::CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileA reports failure with this value, not with null; `handle_` is then left as it
    // was.
    if (h == INVALID_HANDLE_VALUE) {
        error = "Windows error " + std::to_string(::GetLastError());
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(h);
    return true;
}

bool AppendFile::IsOpen() const {
    return handle_ != -1;
}

bool AppendFile::Append(const std::string& text) {
    if (handle_ == -1) return false;
    DWORD written = 0;
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    if (!::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return false;
    ::FlushFileBuffers(h);
    return written == text.size();
}

std::string HostName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    // Goes in as the size of the whole buffer, closing null included, and comes back as the name's
    // length without it, which the string below relies on.
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size)) return "";
    return std::string(name, size);
}

}  // namespace pellox::cli
