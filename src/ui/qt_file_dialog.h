// The file-open dialog of the file choice, as the window shows it.
#pragma once

#include <QString>

#include "image/file_choice.h"

class QWidget;

namespace pellox {

// The filters in Qt's form, joined by ";;": each label as the user sees it, with " (patterns)"
// appended only when the label does not end with them already; several patterns of one
// choice separated by blanks.
QString ToQtFilter(const std::vector<FileFilter>& filters);

// The settings keys of the folders of the last image file and the last firmware file chosen.
// They are kept with QSettings in the platform's own place for the application's settings
// (the registry on Windows, a file under ~/.config on Linux). Nothing else is stored.
inline constexpr const char* kImageFolderKey = "LastFolder/ImageFile";
inline constexpr const char* kFirmwareFolderKey = "LastFolder/FirmwareFile";

class QtFileDialog final : public FileDialog {
public:
    explicit QtFileDialog(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    std::optional<std::string> Open(const OpenFileRequest& request) override;

private:
    QWidget* parent_;
};

}  // namespace pellox
