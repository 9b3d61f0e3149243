#include "ui/open_file_dialog.h"

#include <QAbstractFileIconProvider>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTreeView>
#include <QtMath>
#include <algorithm>

namespace pellox {

namespace {

// How often the dialog is widened at most before it shows: the splitter beside its views
// may give part of each widening to the side bar.
constexpr int kMaxWidenings = 4;
// The types that the files the dialogs offer are told to be by their content.
constexpr const char* kContentTypes[] = {"text/plain", "application/x-executable",
                                         "application/x-object", "application/x-sharedlib",
                                         "application/octet-stream"};

}  // namespace

QStringList QtNameFilters(const std::vector<FileFilter>& filters) {
    QStringList names;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.patterns) {
            patterns << QString::fromStdString(pattern);
        }
        names << QString("%1 (%2)").arg(QString::fromStdString(filter.label), patterns.join(' '));
    }
    return names;
}

OpenFileDialog::OpenFileDialog(const OpenFileRequest& request, QWidget* parent)
    : QFileDialog(parent, QString::fromStdString(request.title)), firmware_(request.Firmware()) {
    for (const FileFilter& filter : request.filters) {
        for (const std::string& pattern : filter.patterns) {
            if (pattern.rfind("*.", 0) == 0)
                sampleNames_ << "a" + QString::fromStdString(pattern.substr(1));
        }
    }
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setViewMode(QFileDialog::Detail);
    setNameFilters(QtNameFilters(request.filters));
    // The folder and the filter of the last file of the same kind chosen, in this run or an
    // earlier one, while the folder exists and the filter is still offered; otherwise where
    // Qt opens and the first filter.
    const QSettings settings;
    const QString folder =
        settings.value(firmware_ ? kFirmwareFolderKey : kImageFolderKey).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) setDirectory(folder);
    const QString filter =
        settings.value(firmware_ ? kFirmwareFilterKey : kImageFilterKey).toString();
    if (nameFilters().contains(filter)) selectNameFilter(filter);
}

void OpenFileDialog::RememberChoice(const QString& path) const {
    QSettings settings;
    settings.setValue(firmware_ ? kFirmwareFolderKey : kImageFolderKey,
                      QFileInfo(path).absolutePath());
    settings.setValue(firmware_ ? kFirmwareFilterKey : kImageFilterKey, selectedNameFilter());
}

void OpenFileDialog::showEvent(QShowEvent* event) {
    // The dialog and its children are laid out at this point, and the window is not on the
    // screen yet: a wider size shows at once, without a jump.
    QFileDialog::showEvent(event);
    if (!widened_) {
        widened_ = true;
        WidenForColumns();
    }
}

int OpenFileDialog::ColumnWidthFor(const QTreeView& view, const QStringList& samples) const {
    // A cell is its text and the style's margin on either side of it.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    const QFontMetricsF metrics(view.font());
    qreal widest = 0;
    for (const QString& sample : samples)
        widest = std::max(widest, metrics.horizontalAdvance(sample));
    return qCeil(widest) + margin;
}

void OpenFileDialog::FitColumns(QTreeView& view) const {
    // The dialog's model writes sizes and times in the system's locale. Samples of the widest
    // of each, and the types of the files offered (and of a folder), are measured; a column
    // the user made wider keeps its width.
    const QLocale locale = QLocale::system();
    QStringList sizes;
    for (qint64 unit = 1; unit <= (Q_INT64_C(1) << 40); unit <<= 10) {
        sizes << locale.formattedDataSize(1023 * unit + unit - 1);
    }
    QStringList types;
    if (const QAbstractFileIconProvider* provider = iconProvider()) {
        types << provider->type(QFileInfo(QDir::tempPath()));  // a folder
    }
    // The type of a file is told by its content where the system knows it (record files are
    // text, ELF files objects or programs, firmware files plain bytes), otherwise by its name.
    const QMimeDatabase mimeTypes;
    for (const char* name : kContentTypes) types << mimeTypes.mimeTypeForName(name).comment();
    for (const QString& name : sampleNames_) {
        types << mimeTypes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
    }
    QStringList times;
    for (int month = 1; month <= 12; ++month) {
        times << locale.toString(QDateTime(QDate(2000, month, 28), QTime(23, 58, 58)),
                                 QLocale::ShortFormat);
    }
    QHeaderView* header = view.header();
    const QStringList* samples[] = {&sizes, &types, &times};
    for (int column = 1; column < header->count() && column <= 3; ++column) {
        const int wanted =
            std::max(header->sectionSizeHint(column), ColumnWidthFor(view, *samples[column - 1]));
        if (header->sectionSize(column) < wanted) header->resizeSection(column, wanted);
    }
}

void OpenFileDialog::WidenForColumns() {
    // A native dialog has no views of Qt's; in the list view the columns do not show.
    auto* view = findChild<QTreeView*>("treeView");
    if (!view || !view->isVisibleTo(this)) return;
    FitColumns(*view);
    const auto* types = findChild<QComboBox*>("fileTypeCombo");
    const int screenWidth = screen() ? screen()->availableGeometry().width() : width();
    for (int i = 0; i < kMaxWidenings; ++i) {
        int room = view->viewport()->width();
        if (!view->verticalScrollBar()->isVisible()) {
            room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        }
        int missing = view->header()->length() - room;
        // The list of filters too shows its longest choice whole.
        if (types) missing = std::max(missing, types->sizeHint().width() - types->width());
        const int wider = std::min(width() + missing, screenWidth);
        if (missing <= 0 || wider <= width()) return;
        resize(wider, height());
    }
}

std::optional<std::string> OpenFileDialogRunner::Open(const OpenFileRequest& request) {
    OpenFileDialog dialog(request, parent_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    dialog.RememberChoice(chosen.first());
    return QFile::encodeName(chosen.first()).toStdString();
}

}  // namespace pellox
