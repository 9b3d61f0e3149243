// Helpers for the image reader tests: read a text as a file's content, find the image
// byte of an address, write files into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "image/image_reader.h"
#include "image/program_image.h"
#include "session/session_settings.h"
#include "support/recording_messages.h"
#include "support/srecord_text.h"
#include "support/test_files.h"

namespace pellox::testing {

inline constexpr uint32_t kCapacity640 = 640;

class RecordingProgress final : public ProgressSink {
public:
    void SetPosition(int position) override { positions.push_back(position); }
    std::vector<int> positions;
};

// How a read ended, as the window tells it: `ok`, and its message recorded.
struct ToldRead {
    RecordingMessages messages;
    bool ok = false;
    void Tell(const Result& result) {
        ok = result.Succeeded();
        if (result.HasMessage()) messages.Show(MessageOf(result));
    }
};

// One read of an in-memory file content.
struct TextRead : ToldRead {
    std::unique_ptr<ProgramImage> image = std::make_unique<ProgramImage>();
    RecordingProgress progress;

    bool Run(std::string_view content, uint8_t group = group::kRX1xx,
             uint32_t capacity = kCapacity640, bool binary = false) {
        image->BinaryMode = binary ? 1 : 0;
        FileStatus status{content.size(), "20240102030405"};
        Tell(ReadImageData(*image, content, status, group, capacity, progress));
        return ok;
    }
    std::vector<uint32_t> Pages() const {
        return {image->PageList.begin(), image->PageList.begin() + image->PageCount};
    }
};

// One read of a file by the image reader.
struct ReadFile : ToldRead {
    std::unique_ptr<ProgramImage> image = std::make_unique<ProgramImage>();

    bool Run(const std::string& path, uint8_t group = group::kRX1xx, bool binary = false,
             uint32_t capacity = kCapacity640) {
        image->FilePath = path;
        image->BinaryMode = binary ? 1 : 0;
        NoProgress progress;
        Tell(ReadImageFile(*image, group, capacity, progress));
        return ok;
    }
};

// The image byte that holds `address`: in the last image page listed for its page, or
// nullopt when no page in use is listed for it.
inline std::optional<uint8_t> ByteAt(const ProgramImage& image, uint32_t address) {
    for (std::size_t i = image.PageCount; i-- > 0;) {
        if (image.PageList[i] == address / kImagePageSize) {
            return image.Page(i)[address % kImagePageSize];
        }
    }
    return std::nullopt;
}

// Bytes in the pages in use that are not 0xFF.
inline std::size_t WrittenBytes(const ProgramImage& image) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::size_t{image.PageCount} * kImagePageSize; ++i) {
        n += image.ImageBuffer[i] != 0xFF;
    }
    return n;
}

inline std::string DataDir() {
    return std::string(PELLOX_TEST_DATA_DIR) + "/image/";
}

inline std::string ReadWhole(const std::string& path) {
    return testing::ReadFileText(path);
}

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
            std::filesystem::path path = base / ("pellox-image-" + std::to_string(random()));
            if (std::filesystem::create_directory(path, ec)) path_ = path.string();
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name, std::string_view content) const {
        std::string path = path_ + "/" + name;
        std::ofstream(path, std::ios::binary).write(content.data(), content.size());
        return path;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace pellox::testing
