#include "image/file_choice.h"

#include "image/file_status.h"

namespace pellox {

std::vector<FileFilter> ParseFileFilter(std::string_view filter) {
    std::vector<std::string_view> parts;
    while (!filter.empty()) {
        std::size_t bar = filter.find('|');
        parts.push_back(filter.substr(0, bar));
        if (bar == std::string_view::npos) break;
        filter.remove_prefix(bar + 1);
    }
    std::vector<FileFilter> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        filters.push_back({std::string(parts[i]), std::string(parts[i + 1])});
    }
    return filters;
}

std::string FileTitleOf(std::string_view path) {
    std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

namespace {

// Shows the dialog; on OK sets FilePath and FileTitle.
bool AskForFile(ProgramImage& image, const char* filter, FileDialog& fileDialog) {
    std::optional<std::string> path =
        fileDialog.Open(OpenFileRequest{ParseFileFilter(filter), kOpenFileTitle});
    if (!path) return false;
    image.FilePath = *path;
    image.FileTitle = FileTitleOf(*path);
    return true;
}

}  // namespace

bool LoadChosenFile(ProgramImage& image, uint8_t targetGroup, uint32_t programmerCapacity,
                    LoadingDialog& loadingDialog, MessageSink& messages) {
    // A file whose status cannot be taken goes to the reader, which reports that it
    // does not open.
    std::optional<FileStatus> status = StatFile(image.FilePath);
    if (status && status->size > kMaxChosenFileSize) {
        messages.Show(Error(kFileTooLarge, Icon::None));
        return false;
    }
    // The file read last, unchanged since: its image is still in the buffer, unless
    // Write has counted the page count down.
    if (status && !status->timeStamp.empty() && status->size == image.FileSize &&
        status->timeStamp == image.FileTimeStamp && image.FilePath == image.LoadedFilePath &&
        image.BinaryMode == image.LoadedBinaryMode) {
        image.PageCount = image.LoadedPageCount;
        return true;
    }
    return loadingDialog.Run([&](ProgressSink& progress) {
        return ReadImageFile(image, targetGroup, programmerCapacity, messages, progress);
    });
}

bool ChooseImageFile(ProgramImage& image, uint8_t targetGroup, uint32_t programmerCapacity,
                     FileDialog& fileDialog, LoadingDialog& loadingDialog, MessageSink& messages) {
    image.BinaryMode = 0;
    if (!AskForFile(image, kImageFileFilter, fileDialog)) return false;
    return LoadChosenFile(image, targetGroup, programmerCapacity, loadingDialog, messages);
}

bool ChooseFirmwareFile(ProgramImage& image, uint8_t targetGroup, uint32_t programmerCapacity,
                        FileDialog& fileDialog, LoadingDialog& loadingDialog,
                        MessageSink& messages) {
    if (!AskForFile(image, kFirmwareFileFilter, fileDialog)) return false;
    image.BinaryMode = 1;
    return LoadChosenFile(image, targetGroup, programmerCapacity, loadingDialog, messages);
}

}  // namespace pellox
