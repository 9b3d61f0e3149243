/*
 * Collects a file's bytes in a buffer that doubles when full, so the size taken at opening is only
 * a starting guess.
 */
#include <cstring>

#include "image/file_status.h"

namespace pellox {

bool ReadUntilEnd(std::size_t sizeHint, FileContent& content, const ReadSome& readSome) {
    std::size_t capacity = sizeHint + 1;  // one more, to see the end at once
    content.data = std::make_unique_for_overwrite<char[]>(capacity);
    content.length = 0;
    for (;;) {
        // Growing before the read keeps the room above zero, as a read of 0 bytes would pass for
        // the end. With a hint of 100, a 150-byte file fills 101 bytes, then continues in 202.
        if (content.length == capacity) {
            std::size_t bigger = capacity * 2;
            auto grown = std::make_unique_for_overwrite<char[]>(bigger);
            std::memcpy(grown.get(), content.data.get(), content.length);
            content.data = std::move(grown);
            capacity = bigger;
        }
        const std::ptrdiff_t got =
            readSome(content.data.get() + content.length, capacity - content.length);
        if (got < 0) return false;
        if (got == 0) return true;
        content.length += static_cast<std::size_t>(got);
    }
}

FileReadOutcome ReadRegularFile(const std::string& path, FileContent& content) {
    return ReadRegularFileWith(
        path, [&content](const FileStatus& status, const ReadSome& readSome) {
            content.status = status;
            return ReadUntilEnd(static_cast<std::size_t>(status.size), content, readSome);
        });
}

}  // namespace pellox
