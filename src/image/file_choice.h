// Choosing the file for Load, Write and the firmware update: the file-open dialog, the
// size limit, the repeated-choice shortcut and the loading dialog that runs the reader.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages.h"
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
inline constexpr const char* kFileTooLarge = "Selected file is too large!";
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

// For Load and Write: a record or ELF file. True when the image holds the chosen file.
bool ChooseImageFile(ProgramImage& image, uint8_t targetGroup, uint32_t programmerCapacity,
                     FileDialog& fileDialog, LoadingDialog& loadingDialog, MessageSink& messages);

// For the firmware update: a raw binary file. True when the image holds it.
bool ChooseFirmwareFile(ProgramImage& image, uint8_t targetGroup, uint32_t programmerCapacity,
                        FileDialog& fileDialog, LoadingDialog& loadingDialog,
                        MessageSink& messages);

// Steps after the dialog, for a path already chosen (the command line has no dialog):
// size limit, repeated choice, then the loading dialog. FilePath, FileTitle and
// BinaryMode must be set.
bool LoadChosenFile(ProgramImage& image, uint8_t targetGroup, uint32_t programmerCapacity,
                    LoadingDialog& loadingDialog, MessageSink& messages);

}  // namespace pellox
