#include "ui/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "core/main_window_actions.h"
#include "ui/about_box.h"
#include "ui/answer_watch.h"
#include "ui/dialog_units.h"
#include "ui/fonts.h"
#include "ui/qt_ticker.h"
#include "ui/resources.h"

namespace pellox {

namespace {

constexpr int kDialogPointSize = 9;
// A top-level window of the normal kind, not a dialog: window managers list it in the task
// bar and give it a minimise button. Its frame has a caption, the window menu, minimise and
// close; no maximise, as the window has a fixed size.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
// The Firmware button is created at run time at a pixel rectangle (left, top, right, bottom).
const QRect kFirmwareRect(QPoint(347, 180), QPoint(439, 209));
// Fonts: face, cell height in pixels, weight.
constexpr const char* kOperationFace = "Arial Black";
constexpr int kOperationHeight = 25;
constexpr int kOperationWeight = 700;
constexpr const char* kConnectFace = "Arial";
constexpr int kConnectHeight = 20;
constexpr int kConnectWeight = 500;

void Apply(QWidget* widget, const ControlState& state) {
    if (widget->isEnabled() != state.enabled) widget->setEnabled(state.enabled);
    if (widget->isHidden() == state.visible) widget->setVisible(state.visible);
}

QPushButton* MakeButton(QWidget* parent, const char* text, int id, const QRect& rect) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setGeometry(rect);
    return button;
}

}  // namespace

QIcon WindowIcon() {
    EnsureResources();
    QIcon icon;
    icon.addFile(":/newpellox/icon_130_16.png");
    icon.addFile(":/newpellox/icon_130_32.png");
    icon.addFile(":/newpellox/icon_130.png");
    return icon;
}

MainWindow::MainWindow(WindowModel& model, MainWindowActions& actions, QtTicker& ticker,
                       QWidget* parent)
    : QDialog(parent, kWindowFlags), model_(model), actions_(actions), ticker_(ticker) {
    setWindowTitle(kWindowTitle);
    setWindowIcon(WindowIcon());
    setFont(DialogFont(kDialogPointSize));
    const DialogUnits du(font());
    setFixedSize(du.Size(271, 218));

    // The controls of the dialog's resource, in its order (the tab order).
    picture_ = new QLabel(this);
    picture_->setObjectName("picture");
    EnsureResources();
    const QPixmap bitmap(":/newpellox/bitmap_131.png");
    picture_->setPixmap(bitmap);
    picture_->setGeometry(QRect(QPoint(du.X(31), du.Y(16)), bitmap.size()));  // its own size
    load_ = MakeButton(this, "Load", main_id::kLoad, du.Rect(22, 155, 55, 21));
    erase_ = MakeButton(this, "Erase", main_id::kErase, du.Rect(111, 155, 55, 21));
    write_ = MakeButton(this, "Write", main_id::kWrite, du.Rect(198, 155, 55, 21));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QString::number(main_id::kProgress));
    progress_->setGeometry(du.Rect(21, 195, 228, 9));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    connect_ = MakeButton(this, "Connect", main_id::kConnect, du.Rect(21, 103, 53, 16));
    status_ = new QLabel(this);
    status_->setObjectName(QString::number(main_id::kStatus));
    status_->setGeometry(du.Rect(102, 103, 148, 43));
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    for (QPushButton* button : {load_, erase_, write_, connect_}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
    }

    // Window menu: the about entry after a separator, as the title-bar menu has it; the boxes'
    // entries, where there are any, go before the separator.
    windowMenu_ = new QMenu(this);
    windowMenu_->setToolTipsVisible(true);  // a disabled box entry says why
    boxGroup_ = new QActionGroup(windowMenu_);
    boxGroup_->setExclusive(true);
    windowMenu_->addSeparator();
    QAction* about = windowMenu_->addAction(QString::fromUtf8(kAboutEntry));
    about->setObjectName("about");
    connect(about, &QAction::triggered, this, &MainWindow::ShowAbout);
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { windowMenu_->popup(mapToGlobal(QPoint(0, 0))); });

    const QFont operationFont =
        CellHeightFont(kOperationFace, kOperationHeight, kOperationWeight, true);
    for (QPushButton* button : {load_, write_, erase_}) button->setFont(operationFont);

    // Created at run time; it keeps the system font, not the dialog's.
    firmware_ = MakeButton(this, "Firmware", main_id::kFirmware, kFirmwareRect);
    firmware_->setFont(QApplication::font());
    firmware_->setAutoDefault(false);
    firmware_->hide();

    // The Connect font, made smaller where the platform's face is too wide for the longer of
    // the button's two texts to keep the style's margin inside the button's frame.
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, connect_) +
                       style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, connect_);
    connect_->setFont(
        FontFittingWidth(CellHeightFont(kConnectFace, kConnectHeight, kConnectWeight, false),
                         {kConnectText, kDisconnectText}, connect_->width() - 2 * margin));

    // Stop stands where the hidden Connect stood while an operation runs; Escape does the
    // same.
    stop_ = MakeButton(this, kStopText, main_id::kStop, connect_->geometry());
    stop_->setFont(connect_->font());
    stop_->setAutoDefault(false);
    stop_->hide();

    connect(load_, &QPushButton::clicked, this, [this] { Handle(&MainWindowActions::Load); });
    connect(erase_, &QPushButton::clicked, this, [this] { Handle(&MainWindowActions::Erase); });
    connect(write_, &QPushButton::clicked, this, [this] { Handle(&MainWindowActions::Write); });
    connect(connect_, &QPushButton::clicked, this, [this] { Handle(&MainWindowActions::Connect); });
    connect(firmware_, &QPushButton::clicked, this,
            [this] { Handle(&MainWindowActions::Firmware); });
    connect(stop_, &QPushButton::clicked, this, [this] { actions_.Stop(); });
    ticker_.SetTickHandler([this] { OnTick(); });

    answerWatch_ = new AnswerWatch(this);
    connect(answerWatch_, &AnswerWatch::Arrived, this, [this] { OnPortReadable(); });

    setAcceptDrops(true);
    portWatch_ = new QTimer(this);
    portWatch_->setInterval(kPortWatchPeriodMs);
    connect(portWatch_, &QTimer::timeout, this, &MainWindow::OnPortWatch);
    portWatch_->start();

    // The window follows its model; a change during a blocking exchange repaints at once.
    model_.listener = [this] {
        Render();
        // A click that waits for the box (Connect) blocks the event loop: paint at once. While
        // the monitor runs an operation the loop runs between its steps and paints what
        // changed once per turn.
        if (actions_.OperationRunning()) return;
        if (progress_->isVisible()) progress_->repaint();
        if (status_->isVisible()) status_->repaint();
    };
    Render();
    connect_->setFocus();  // the first key press goes to Connect, not to Load
}

MainWindow::~MainWindow() {
    model_.listener = nullptr;
    ticker_.SetTickHandler(nullptr);
}

void MainWindow::PlaceOnScreen() {
    // The inner area is placed (move() would place a frame that is not known yet), as the
    // message boxes centre themselves over it.
    const QRect area = screen()->availableGeometry();
    setGeometry(QRect(area.center() - QPoint(width() / 2, height() / 2), size()));
}

void MainWindow::WatchPort(intptr_t handle) {
    answerWatch_->Watch(handle);
}

void MainWindow::Handle(void (MainWindowActions::*action)()) {
    ++handling_;
    (actions_.*action)();
    --handling_;
}

void MainWindow::OnTick() {
    ++handling_;
    actions_.Tick();
    --handling_;
    // Armed again at every period while an operation runs; OnPortReadable switches it off
    // when what arrived is not yet a whole answer, so queued bytes cannot keep it spinning.
    const bool running = actions_.OperationRunning();
    if (running) WatchPort(actions_.ArmAnswerWatch());
    answerWatch_->SetEnabled(running);
}

void MainWindow::OnPortWatch() {
    // Never inside a click that waits for the box, nor while an operation runs.
    if (handling_ > 0 || actions_.OperationRunning()) return;
    Handle(&MainWindowActions::WatchPorts);
    WatchPort(actions_.ArmAnswerWatch());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        paths.push_back(url.isLocalFile() ? QFile::encodeName(url.toLocalFile()).toStdString()
                                          : std::string());
    }
    event->acceptProposedAction();
    // Handled after the drop has ended, so that the source of the drag is not kept waiting
    // by the questions and the Write.
    QMetaObject::invokeMethod(
        this,
        [this, paths] {
            ++handling_;
            actions_.DropFiles(paths);
            --handling_;
            WatchPort(actions_.ArmAnswerWatch());
        },
        Qt::QueuedConnection);
}

void MainWindow::OnPortReadable() {
    if (actions_.AnswerWaiting()) {
        actions_.Tick();
        // The next answer is watched for anew (on Windows the wait has ended with this one).
        if (actions_.OperationRunning()) WatchPort(actions_.ArmAnswerWatch());
        return;
    }
    answerWatch_->SetEnabled(false);
}

void MainWindow::RenderBoxes() {
    const WindowModel& w = model_;
    std::vector<std::string> labels;
    for (const BoxEntry& entry : w.boxes) labels.push_back(entry.label);
    if (labels != labelsShown_) {
        for (QAction* action : boxActions_) {
            windowMenu_->removeAction(action);
            boxGroup_->removeAction(action);
            action->deleteLater();  // it may be the entry whose click is being handled
        }
        boxActions_.clear();
        QAction* before = windowMenu_->actions().value(0);  // the separator before the about entry
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // A device name is shown as it is: an ampersand is no mnemonic here.
            QString label = QString::fromStdString(labels[i]);
            label.replace('&', "&&");
            auto* action = new QAction(label, windowMenu_);
            action->setObjectName(QString("box_%1").arg(i));
            action->setCheckable(true);
            boxGroup_->addAction(action);
            windowMenu_->insertAction(before, action);
            connect(action, &QAction::triggered, this, [this, i] {
                ++handling_;
                actions_.ChooseBox(i);
                --handling_;
                // The port in use may be another one now: its answers are watched.
                WatchPort(actions_.ArmAnswerWatch());
                Render();  // an entry clicked but not taken is unchecked again
            });
            boxActions_.push_back(action);
        }
        labelsShown_ = std::move(labels);
    }
    const QString why =
        w.boxChoiceEnabled ? QString()
                           : QString::fromStdString(actions_.WhyDisabled(WindowControl::BoxChoice));
    for (std::size_t i = 0; i < boxActions_.size(); ++i) {
        QAction* action = boxActions_[i];
        const bool current = w.boxes[i].current;
        if (action->isChecked() != current) action->setChecked(current);
        // The box in use stays as it is; the others wait for a time when they can be taken.
        const bool enabled = current || w.boxChoiceEnabled;
        if (action->isEnabled() != enabled) action->setEnabled(enabled);
        const QString tip = enabled ? QString() : why;
        if (action->statusTip() != tip) {
            action->setToolTip(tip);
            action->setStatusTip(tip);
        }
    }
}

QWidget* MainWindow::Control(int id) const {
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void MainWindow::ShowAbout() {
    AboutBox about(this);
    about.exec();
}

void MainWindow::reject() {
    if (actions_.OperationRunning()) actions_.Stop();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A click being handled waits for the box with the window repainting: it ends first.
    if (handling_ > 0) {
        event->ignore();
        return;
    }
    ++handling_;
    const bool mayClose = actions_.CloseRequested();
    --handling_;
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    done(QDialog::Rejected);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    windowMenu_->popup(event->globalPos());
}

void MainWindow::Render() {
    const WindowModel& w = model_;
    Apply(load_, w.load);
    Apply(erase_, w.erase);
    Apply(write_, w.write);
    const bool connectComesBack = !connect_->isVisibleTo(this) || !connect_->isEnabled();
    Apply(connect_, w.connect);
    const QString connectText = QString::fromStdString(w.connectText);
    if (connect_->text() != connectText) connect_->setText(connectText);
    Apply(firmware_, w.firmware);
    Apply(stop_, w.stop);
    Apply(progress_, w.progress);
    progress_->setValue(std::clamp(w.progressPosition, 0, 100));
    const QString status = QString::fromStdString(w.statusText);
    if (status_->text() != status) status_->setText(status);
    const QString title = QString::fromStdString(w.title);
    if (windowTitle() != title) setWindowTitle(title);
    RenderBoxes();
    if (status_->isHidden() == w.statusVisible) status_->setVisible(w.statusVisible);
    // A disabled button says why.
    const std::pair<QPushButton*, WindowControl> explained[] = {
        {load_, WindowControl::Load},
        {erase_, WindowControl::Erase},
        {write_, WindowControl::Write},
        {connect_, WindowControl::Connect},
        {firmware_, WindowControl::Firmware}};
    for (auto [button, control] : explained) {
        const QString why =
            button->isEnabled() ? QString() : QString::fromStdString(actions_.WhyDisabled(control));
        if (button->toolTip() != why) button->setToolTip(why);
    }
    // The focus left the buttons as they were disabled or hidden; it comes back with Connect.
    if (connectComesBack && connect_->isVisibleTo(this) && connect_->isEnabled())
        connect_->setFocus();
}

}  // namespace pellox
