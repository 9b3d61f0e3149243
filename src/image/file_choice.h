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

inline constexpr uint64_t kMaxChosenFileSize = 3000000;
inline constexpr int kLoadingTimerPeriodMs = 100;

// What a file is chosen for: the image that Write programs, the image that Load copies into
// the box's store, or the box's own firmware. The dialog's title, its filters and the folder
// and filter it remembers follow from it.
enum class FilePurpose { Write, Load, Firmware };

// One choice of the dialog's file-type list: its name and the patterns of the file names it
// shows ("*.mot"). The reader tells a record file from an ELF file by its content, so the
// patterns only help to find the files.
struct FileFilter {
    std::string label;  // "Intel HEX"
    std::vector<std::string> patterns;
    bool operator==(const FileFilter&) const = default;
};

// The choices for `purpose`, in the order the dialog lists them; the first is the one it
// opens with unless the user chose another last time. An image: every kind the reader takes
// together, each kind alone, then every file. The firmware: raw *.bin files, then every file.
std::vector<FileFilter> FileFiltersFor(FilePurpose purpose);
// The dialog's title: what it asks for ("Choose the image to write").
std::string FileDialogTitle(FilePurpose purpose);

struct OpenFileRequest {
    std::vector<FileFilter> filters;
    std::string title;
    FilePurpose purpose = FilePurpose::Write;
    // The request of the file-open dialog for `purpose`: its title and filters.
    static OpenFileRequest For(FilePurpose purpose);
    // A firmware file for the box rather than an image file: the window's dialog keeps the
    // folder and the filter of the last choice of each kind apart.
    bool Firmware() const { return purpose == FilePurpose::Firmware; }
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
class LoadingRunner {
public:
    virtual ~LoadingRunner() = default;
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
                                      LoadingRunner& loadingRunner);

// The file-open dialog for `purpose` (image files, or raw *.bin files for the firmware),
// then ChooseImage and the read of the chosen file in the loading dialog, unless the image
// holds the file already. nullopt when the user chose no file or cancelled the loading
// dialog; otherwise Ok when the image holds the file, or why not.
std::optional<Result> ChooseImageFile(ProgramImage& image, FilePurpose purpose, uint8_t targetGroup,
                                      uint32_t programmerCapacity, FileDialog& fileDialog,
                                      LoadingRunner& loadingRunner);

}  // namespace pellox
