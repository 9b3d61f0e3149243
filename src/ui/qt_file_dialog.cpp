#include "ui/qt_file_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

namespace pellox {

QString ToQtFilter(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const auto& f : filters) {
        QString patterns = QString::fromStdString(f.pattern);
        patterns.replace(';', ' ');
        parts << QString("%1 (%2)").arg(QString::fromStdString(f.label), patterns);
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
