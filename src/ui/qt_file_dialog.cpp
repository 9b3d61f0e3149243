#include "ui/qt_file_dialog.h"

#include <QFile>
#include <QFileDialog>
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
    // Open mode, no initial folder or file name, no default extension.
    QString path = QFileDialog::getOpenFileName(parent_, QString::fromStdString(request.title),
                                                QString(), ToQtFilter(request.filters));
    if (path.isEmpty()) return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

}  // namespace pellox
