// The file-open dialog answered by the command line, and a loading dialog that reads at
// once (there is nobody to show it to).
#pragma once

#include <optional>
#include <string>

#include "image/file_choice.h"

namespace pellox::cli {

class GivenFile final : public FileDialog {
public:
    explicit GivenFile(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> Open(const OpenFileRequest&) override { return path_; }

private:
    std::string path_;
};

class DirectLoading final : public LoadingDialog {
public:
    bool Run(const ImageRead& read) override {
        NoProgress progress;
        return read(progress);
    }
};

}  // namespace pellox::cli
