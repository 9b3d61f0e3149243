// Choosing the file for Load, Write and the firmware update: the file-open and loading
// dialogs as the core sees them, and the read of a chosen file (the size limit, the
// repeated-choice shortcut, the reader).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"
#include "image/image_reader.h"
#include "image/program_image.h"

namespace pellox {

// Filters as the file-open dialog is given them: label and pattern, each ended by '|'.
// Patterns of one choice are separated by ';'. ELF files are told by their content, so
// the third choice only helps to find them.
inline constexpr const char* kImageFileFilter =
    "Motorola Format(*.mot)|*.mot|Motorola Format(*.hex)|*.hex|"
    "ELF Format(*.elf *.abs *.axf)|*.elf;*.abs;*.axf|";
inline constexpr const char* kFirmwareFileFilter = "*.bin|*.bin";
inline constexpr const char* kOpenFileTitle = "Select open file";
inline constexpr uint64_t kMaxChosenFileSize = 3000000;
inline constexpr int kLoadingTimerPeriodMs = 100;

struct FileFilter {
    std::string label;    // what the dialog shows, e.g. "Motorola Format(*.mot)"
    std::string pattern;  // e.g. "*.mot"
    bool operator==(const FileFilter&) const = default;
};

// Splits "label|pattern|label|pattern|" into its choices; a last '|' may be missing.
std::vector<FileFilter> ParseFileFilter(std::string_view filter);

struct OpenFileRequest {
    std::vector<FileFilter> filters;
    std::string title;
    // A firmware file for the box rather than an image file: the window's dialog keeps the
    // folder of the last choice of each kind apart.
    bool firmware = false;
};

// The file-open dialog: the full path chosen, or nullopt when the user did not confirm.
class FileDialog {
public:
    virtual ~FileDialog() = default;
    virtual std::optional<std::string> Open(const OpenFileRequest& request) = 0;
};

// Runs `read` with the dialog's progress, modally; true when the dialog ended with OK
// (the read returned true), false for Cancel.
using ImageRead = std::function<bool(ProgressSink&)>;
class LoadingDialog {
public:
    virtual ~LoadingDialog() = default;
    virtual bool Run(const ImageRead& read) = 0;
};

// The file name without folder ('/' or '\') and without its last extension:
// "C:\work\blink.test.mot" gives "blink.test". A leading dot starts no extension.
std::string FileTitleOf(std::string_view path);
// The file name without folder: "C:\\work\\blink.mot" gives "blink.mot".
std::string FileNameOf(std::string_view path);

// What to read: the file, how (a record file, or raw firmware bytes), for which target group
// and which box capacity.
struct ImageRequest {
    std::string path;
    bool firmware = false;
    uint8_t targetGroup = 0;
    uint32_t programmerCapacity = 0;
};

// Takes the chosen file into the image (its path, title and reading mode) and checks the
// size limit: Ok when the file may be read, FileTooLarge otherwise. `held` is set when the
// image already holds this very file, unchanged since it was read, in the same mode: its
// page count is restored and it need not be read again.
Result ChooseImage(ProgramImage& image, const ImageRequest& request, bool& held);

// ChooseImage, then the reader unless the image holds the file already: Ok when the image
// holds the file, otherwise why not.
Result ReadImage(ProgramImage& image, const ImageRequest& request, ProgressSink& progress);

// ChooseImage for a file already chosen, then its read in the loading dialog unless the
// image holds the file already. nullopt when the user cancelled the loading dialog;
// otherwise Ok when the image holds the file, or why not.
std::optional<Result> ReadChosenImage(ProgramImage& image, const ImageRequest& request,
                                      LoadingDialog& loadingDialog);

// The file-open dialog (record or ELF files, or with `firmware` raw *.bin files), then
// ChooseImage and the read of the chosen file in the loading dialog, unless the image holds
// the file already. nullopt when the user chose no file or cancelled the loading dialog;
// otherwise Ok when the image holds the file, or why not.
std::optional<Result> ChooseImageFile(ProgramImage& image, bool firmware, uint8_t targetGroup,
                                      uint32_t programmerCapacity, FileDialog& fileDialog,
                                      LoadingDialog& loadingDialog);

}  // namespace pellox
