#include "ui/qt_file_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace pellox {

QString ToQtFilter(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const auto& f : filters) {
        const QString label = QString::fromStdString(f.label);
        QString patterns = QString::fromStdString(f.pattern);
        patterns.replace(';', ' ');
        // Qt reads the patterns of a choice from the parentheses that end its text, or takes
        // a text without them as the patterns. A label that already says its patterns that
        // way is shown as it stands; any other gets them appended.
        if (label == patterns || label.endsWith('(' + patterns + ')')) {
            parts << label;
        } else {
            parts << QString("%1 (%2)").arg(label, patterns);
        }
    }
    return parts.join(";;");
}

std::optional<std::string> QtFileDialog::Open(const OpenFileRequest& request) {
    // Open mode, no initial file name, no default extension. The dialog opens in the folder
    // of the last file of the same kind chosen, in this run or an earlier one, while that
    // folder exists; otherwise where Qt opens it.
    QSettings settings;
    const char* key = request.firmware ? kFirmwareFolderKey : kImageFolderKey;
    QString folder = settings.value(key).toString();
    if (!QFileInfo(folder).isDir()) folder.clear();
    const QString path = QFileDialog::getOpenFileName(
        parent_, QString::fromStdString(request.title), folder, ToQtFilter(request.filters));
    if (path.isEmpty()) return std::nullopt;
    settings.setValue(key, QFileInfo(path).absolutePath());
    return QFile::encodeName(path).toStdString();
}

}  // namespace pellox
