#include "ui/qt_message_sink.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

namespace pellox {

namespace {

// The window manager's part of a title bar: the window icon, up to three buttons (each about
// as wide as the bar is high) and the frame's edges and paddings, counted in lines of the
// title font. openbox's stock theme takes nearly six; eight leave room for larger buttons.
constexpr int kTitleBarRoomLines = 8;

// The font of title bars where the platform names it (the caption font on Windows, the
// window-title font on KDE), else the general font; in bold, as many window managers draw
// their titles, so that the estimate errs on the wide side.
QFont TitleFont() {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return font;
}

// A message box centred over the window it belongs to. Qt's own placement guesses the frame
// of a window that is not shown yet, which puts the box up and to the left of the centre;
// here the box's inner area is centred over the window's inner area, so that with the same
// title bar on both their frames are centred as well.
class CentredMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // the box takes its final size here
        if (event->spontaneous() || !parentWidget()) return;
        const QRect over = parentWidget()->window()->geometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
};

}  // namespace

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
    auto box = std::make_unique<CentredMessageBox>(
        icon, QString::fromStdString(message.caption), QString::fromStdString(message.text),
        message.yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    if (!message.informative.empty())
        box->setInformativeText(QString::fromStdString(message.informative));
    if (!message.details.empty()) box->setDetailedText(QString::fromStdString(message.details));
    if (message.yesNo && message.defaultNo) box->setDefaultButton(QMessageBox::No);
    // Qt sizes a box to its text and buttons with a fixed allowance for the caption, which
    // leaves a short text's box too narrow for the window manager to show the caption: it
    // shows "..." instead. The row of buttons spans the box; it asks for the caption's room.
    if (auto* buttons = box->findChild<QDialogButtonBox*>()) {
        const QFontMetrics title(TitleFont());
        const int wanted = std::min(
            title.horizontalAdvance(box->windowTitle()) + kTitleBarRoomLines * title.height(),
            box->screen()->availableGeometry().width());
        int left = 0, right = 0;
        box->layout()->getContentsMargins(&left, nullptr, &right, nullptr);
        buttons->setMinimumWidth(wanted - left - right);
    }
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
