// The file-open dialog of the file choice, as the window shows it.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "image/file_choice.h"

class QShowEvent;
class QTreeView;
class QWidget;

namespace pellox {

// The filters in Qt's form: each the label followed by its patterns in parentheses,
// separated by blanks ("Intel HEX (*.hex *.ihex)").
QStringList QtNameFilters(const std::vector<FileFilter>& filters);

// The settings keys of what the dialogs remember of the last image file and the last
// firmware file chosen: its folder, and the filter it was chosen under. They are kept with
// QSettings in the platform's own place for the application's settings (the registry on
// Windows, a file under ~/.config on Linux). Nothing else is stored.
inline constexpr const char* kImageFolderKey = "LastFolder/ImageFile";
inline constexpr const char* kFirmwareFolderKey = "LastFolder/FirmwareFile";
inline constexpr const char* kImageFilterKey = "LastFilter/ImageFile";
inline constexpr const char* kFirmwareFilterKey = "LastFilter/FirmwareFile";

// The dialog for one request: an existing file to open, the request's title and filters,
// opened in the folder and under the filter of the last file of its kind chosen. Where the
// platform has a dialog of its own (Windows), that one shows; where Qt draws the dialog, it
// opens in its detail view, wide enough for every column of it.
class OpenFileDialog final : public QFileDialog {
    Q_OBJECT
public:
    OpenFileDialog(const OpenFileRequest& request, QWidget* parent = nullptr);

    // Keeps the folder of `path` and the filter now selected for the next dialog of this
    // kind, in this run or a later one.
    void RememberChoice(const QString& path) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Widens the columns Size, Type and Date Modified of the detail view to their titles and
    // to what they will show, then the dialog until the columns fit beside each other, with
    // room for the scroll bar that a long folder brings, and its list of filters shows its
    // longest choice (no wider than the screen).
    void WidenForColumns();
    void FitColumns(QTreeView& view) const;
    // The width of a cell of `view` that shows the widest of `samples`.
    int ColumnWidthFor(const QTreeView& view, const QStringList& samples) const;

    bool firmware_;
    // A file name of each kind offered ("a.mot"), whose type the Type column shows.
    QStringList sampleNames_;
    bool widened_ = false;
};

// Shows the dialog for the presenter and keeps the choice; nullopt when it is cancelled.
class OpenFileDialogRunner final : public FileDialog {
public:
    explicit OpenFileDialogRunner(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    std::optional<std::string> Open(const OpenFileRequest& request) override;

private:
    QWidget* parent_;
};

}  // namespace pellox
