// What the page-transfer benchmarks share: a message sink that keeps only the last text,
// an image chooser for an image already in memory, and 1024 pages of known bytes.
#pragma once

#include <cstdint>
#include <string>

#include "app/application.h"

namespace pellox::bench {

inline constexpr int kPages = 1024;
inline constexpr int kWireBitRate = 1000000;

// Wire time of one page: the 264-byte frame and its 6-byte answer at 11 bits a byte.
inline constexpr double kWireMsPerPage = (264.0 + 6.0) * 11.0 * 1000.0 / kWireBitRate;

class QuietMessages final : public MessageSink {
public:
    Answer Show(const Message& m) override {
        last = m.text;
        return Answer::Ok;
    }
    std::string last;
};

// The image is already loaded: the choice only restores the page count, as choosing the
// same file again does.
class LoadedImage final : public ImageChooser {
public:
    explicit LoadedImage(ProgramImage& image) : image_(image) {}
    bool ChooseImageFile() override {
        image_.PageCount = image_.LoadedPageCount;
        return true;
    }
    bool ChooseFirmwareFile() override { return ChooseImageFile(); }

private:
    ProgramImage& image_;
};

// kPages consecutive pages whose bytes differ from page to page.
inline void FillPages(ProgramImage& image) {
    for (int i = 0; i < kPages; ++i) {
        image.PageList[i] = static_cast<uint32_t>(i);
        for (std::size_t k = 0; k < kImagePageSize; ++k)
            image.Page(i)[k] = static_cast<uint8_t>(i + k);
    }
    image.LoadedPageCount = kPages;
}

}  // namespace pellox::bench
