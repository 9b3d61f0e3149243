// What the page-transfer benchmarks share: 1024 pages of known bytes in the image, and the
// text a job ended with.
#pragma once

#include <cstdint>
#include <string>

#include "operations/box.h"
#include "operations/job.h"

namespace pellox::bench {

inline constexpr int kPages = 1024;
inline constexpr int kWireBitRate = 1000000;

// Wire time of one page: the 264-byte frame and its 6-byte answer at 11 bits a byte.
inline constexpr double kWireMsPerPage = (264.0 + 6.0) * 11.0 * 1000.0 / kWireBitRate;

// kPages consecutive pages whose bytes differ from page to page.
inline void FillPages(ProgramImage& image) {
    for (int i = 0; i < kPages; ++i) {
        image.PageList[i] = static_cast<uint32_t>(i);
        for (std::size_t k = 0; k < kImagePageSize; ++k)
            image.Page(i)[k] = static_cast<uint8_t>(i + k);
    }
    image.LoadedPageCount = kPages;
}

// The image of the last iteration again: the page count restored, as choosing the same file
// again does.
inline void ChooseSameImage(ProgramImage& image) {
    image.PageCount = image.LoadedPageCount;
}

// How `job` ended, for a benchmark's error.
inline std::string EndText(const Job& job) {
    return job.Ended() ? job.EndResult().Text() : std::string("did not end");
}

}  // namespace pellox::bench
