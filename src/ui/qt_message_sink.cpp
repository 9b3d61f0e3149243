#include "ui/qt_message_sink.h"

#include <QApplication>

namespace pellox {

std::unique_ptr<QMessageBox> MakeMessageBox(const Message& message, QWidget* parent) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (message.icon) {
        case Icon::Information:
            icon = QMessageBox::Information;
            break;
        case Icon::Error:
            icon = QMessageBox::Critical;
            break;
        case Icon::Warning:
            icon = QMessageBox::Warning;
            break;
        case Icon::None:
            break;
    }
    auto box = std::make_unique<QMessageBox>(
        icon, QString::fromStdString(message.caption), QString::fromStdString(message.text),
        message.yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

Answer QtMessageSink::Show(const Message& message) {
    // Over the dialog that is open (the wizard, the block list), else over the window.
    QWidget* modal = QApplication::activeModalWidget();
    auto box = MakeMessageBox(message, modal ? modal : parent_.data());
    const int button = box->exec();
    if (!message.yesNo) return Answer::Ok;
    return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

}  // namespace pellox
