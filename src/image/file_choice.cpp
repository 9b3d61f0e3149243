/*
 * Takes a file from the user's choice to a filled image. ChooseImageFile asks for the path and
 * passes it to ReadChosenImage, which reads under the loading dialog; ReadImage does the same for
 * a caller with its own progress sink. Both go through ChooseImage first, which settles whether a
 * read is needed at all. The state that carries over between choices lives in the ProgramImage.
 */
#include "image/file_choice.h"

#include <iterator>

#include "image/file_status.h"

namespace pellox {

namespace {

// The kinds of image file the reader takes, each with the names its files usually carry.
const FileFilter kImageKinds[] = {
    {"Motorola S-record", {"*.mot", "*.srec", "*.s19", "*.s28", "*.s37"}},
    {"Intel HEX", {"*.hex", "*.ihex"}},
    {"ELF", {"*.elf", "*.abs", "*.axf"}},
};
const FileFilter kAllFiles{"All files", {"*"}};
const FileFilter kFirmwareFiles{"Pellox firmware", {"*.bin"}};

}  // namespace

std::vector<FileFilter> FileFiltersFor(FilePurpose purpose) {
    if (purpose == FilePurpose::Firmware) return {kFirmwareFiles, kAllFiles};
    FileFilter every{"Image files", {}};
    // The combined filter is built from the table, so a kind added there appears both in it and as
    // its own entry.
    for (const FileFilter& kind : kImageKinds) {
        every.patterns.insert(every.patterns.end(), kind.patterns.begin(), kind.patterns.end());
    }
    std::vector<FileFilter> filters{every};
    filters.insert(filters.end(), std::begin(kImageKinds), std::end(kImageKinds));
    filters.push_back(kAllFiles);
    return filters;
}

std::string FileDialogTitle(FilePurpose purpose) {
    switch (purpose) {
        case FilePurpose::Write:
            return "Choose the image to write";
        case FilePurpose::Load:
            return "Choose the image to load";
        case FilePurpose::Firmware:
            return "Choose the box's firmware";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

OpenFileRequest OpenFileRequest::For(FilePurpose purpose) {
    return {FileFiltersFor(purpose), FileDialogTitle(purpose), purpose};
}

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The folder is cut off first, so a dot in a folder name is not taken for an extension: "v1.2/app"
// gives "app". ".mot" stays whole because its dot is at position 0.
std::string FileTitleOf(std::string_view path) {
    std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

// Path, title and mode are overwritten even when the result is a failure. The image counts as held
// only if size, time stamp, path and mode all match; an empty time stamp never matches, since
// FormatTimeStamp returns one when it has no time to compare.
Result ChooseImage(ProgramImage& image, const ImageRequest& request, bool& held) {
    held = false;
    image.FilePath = request.path;
    image.FileTitle = FileTitleOf(request.path);
    image.BinaryMode = request.firmware ? 1 : 0;
    // A file whose status cannot be taken goes to the reader, which reports that it
    // does not open.
    std::optional<FileStatus> status = StatFile(image.FilePath);
    if (status && status->size > kMaxChosenFileSize) return Outcome::FileTooLarge;
    // The file read last, unchanged since: its image is still in the buffer, unless
    // Write has counted the page count down.
    if (status && !status->timeStamp.empty() && status->size == image.FileSize &&
        status->timeStamp == image.FileTimeStamp && image.FilePath == image.LoadedFilePath &&
        image.BinaryMode == image.LoadedBinaryMode) {
        image.PageCount = image.LoadedPageCount;
        held = true;
    }
    return Outcome::Ok;
}

Result ReadImage(ProgramImage& image, const ImageRequest& request, ProgressSink& progress) {
    bool held = false;
    Result chosen = ChooseImage(image, request, held);
    // When the image is held, `chosen` is Ok, so one return serves both cases.
    if (!chosen.Succeeded() || held) return chosen;
    return ReadImageFile(image, request.targetGroup, request.programmerCapacity, progress);
}

std::optional<Result> ChooseImageFile(ProgramImage& image, FilePurpose purpose, uint8_t targetGroup,
                                      uint32_t programmerCapacity, FileDialog& fileDialog,
                                      LoadingRunner& loadingRunner) {
    const std::optional<std::string> path = fileDialog.Open(OpenFileRequest::For(purpose));
    // Returning before ChooseImage leaves the image untouched when no file is chosen.
    if (!path) return std::nullopt;
    return ReadChosenImage(
        image,
        ImageRequest{*path, purpose == FilePurpose::Firmware, targetGroup, programmerCapacity},
        loadingRunner);
}

std::optional<Result> ReadChosenImage(ProgramImage& image, const ImageRequest& request,
                                      LoadingRunner& loadingRunner) {
    bool held = false;
    const Result chosen = ChooseImage(image, request, held);
    if (!chosen.Succeeded() || held) return chosen;
    Result read;
    // The lambda writes to `read` on this stack frame, so Run must finish with it before
    // returning.
    const bool loaded = loadingRunner.Run([&](ProgressSink& progress) {
        read = ReadImageFile(image, request.targetGroup, request.programmerCapacity, progress);
        return read.Succeeded();
    });
    // Run gives false for a failed read as well as for Cancel. Only `read` tells them apart: a
    // failure it holds goes on to the caller.
    if (!loaded && read.Succeeded()) return std::nullopt;  // the dialog was cancelled
    return read;
}

}  // namespace pellox
