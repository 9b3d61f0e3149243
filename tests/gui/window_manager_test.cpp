// The main window under a real window manager (run by tools/under-openbox.sh on Xvfb):
// what the manager is told about the window (kind, caption, icon, minimise), what it does
// with it (lists it, frames it, minimises it), the about entry reached by a real right
// click, message boxes centred over the window and wide enough for their captions, and the
// screen as the X server holds it while Connect blocks the event loop after the wizard has
// closed.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>

#include "caption_room.h"
#include "core/main_window_actions.h"
#include "operations/box.h"
#include "own_settings.h"
#include "sim/options.h"
#include "sim/pty_simulator.h"
#include "support/recording_messages.h"
#include "support/sim_pauser.h"
#include "ui/about_box.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/main_window_wiring.h"
#include "ui/qt_message_sink.h"
#include "ui/qt_pauser.h"
#include "ui/qt_ticker.h"
#include "ui/target_wizard.h"

using namespace pellox;

namespace {

// One property of an X window as xprop prints it ("NAME(TYPE) = VALUE"), or "" when the
// window has none.
QString Property(WId window, const char* name) {
    QProcess xprop;
    QStringList args{"-notype"};
    if (window)
        args << "-id" << QString::number(window);
    else
        args << "-root";
    xprop.start("xprop", args << name);
    if (!xprop.waitForFinished(5000)) return "xprop did not answer";
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    return out.contains("not found") || out.contains("no such atom") ? QString() : out;
}

// Runs an xdotool command; false when it failed.
bool XDoTool(const QStringList& args) {
    QProcess tool;
    tool.start("xdotool", args);
    return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

// A pixel that differs from another by more than anti-aliasing noise.
bool Differs(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b)) >
           60;
}

// The share of pixels in which two pictures of one size differ.
double DifferingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) differing += Differs(a.pixel(x, y), b.pixel(x, y));
    }
    return double(differing) / (double(a.width()) * a.height());
}

// The window's own pauses, which let it repaint, each followed by the wait for the simulated
// box that keeps the exchanges independent of the machine's load; `after` sees each pause.
class WindowPauser final : public Pauser {
public:
    void PauseMs(int milliseconds) override {
        inner_.PauseMs(milliseconds);
        if (simulator) simulator->WaitUntilAnswered(testing::SimPauser::kAnswerWaitMs);
        if (after) after(milliseconds);
    }
    sim::PtySimulator* simulator = nullptr;
    std::function<void(int)> after;

private:
    QtPauser inner_;
};

// A window against the simulated box with the Qt dialogs of the real program.
struct Program {
    Program() {
        sim::ApplyOptions(sim::SimOptions{}, simulator);  // the default RL78 target
        simulator.Start();
        pauser.simulator = &simulator;
        MainWindowWiring::Options seams;
        seams.pauser = &pauser;
        wiring = std::make_unique<MainWindowWiring>(seams);
        dialog = &wiring->Window();
    }
    // Discovery (its message answered) and the window shown as the program shows it.
    void Start() {
        QTimer::singleShot(100, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->accept();
            }
        });
        wiring->Discover(std::vector<std::string>{simulator.DevicePath()});
        dialog->show();
    }
    DiscoveryOutcome Discover() {
        return wiring->Discover(std::vector<std::string>{simulator.DevicePath()});
    }
    // A message as the window shows it: a box over the window.
    void Show(const Message& message) {
        QtMessageSink boxes;
        boxes.SetParent(dialog);
        boxes.Show(message);
    }

    sim::PtySimulator simulator;
    WindowPauser pauser;
    std::unique_ptr<MainWindowWiring> wiring;
    MainWindow* dialog = nullptr;
};

// Ends a modal loop that a case left open, so that no case can hang.
void Watchdog(QObject* guard) {
    QTimer::singleShot(10000, guard, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
    });
}

// The window with the frame the manager drew around it, as the window system reports it now
// (the widget's own copy of the frame is not renewed while the window stays in place).
QRect FrameOf(const QWidget* window) {
    return window->windowHandle() ? window->windowHandle()->frameGeometry()
                                  : window->frameGeometry();
}

// Waits until the window manager has framed the window (its frame extents are set).
bool WaitForFrame(QWidget* window) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        if (window->windowHandle() && window->windowHandle()->frameMargins().top() > 0 &&
            !Property(window->winId(), "_NET_FRAME_EXTENTS").isEmpty()) {
            return true;
        }
        QTest::qWait(20);
    }
    return false;
}

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(settings_.Valid());
        if (QGuiApplication::platformName() != "xcb" ||
            Property(0, "_NET_SUPPORTING_WM_CHECK").isEmpty()) {
            QSKIP(
                "needs an X display with a window manager: run it through tools/under-openbox.sh");
        }
        InstallFontSubstitutes();
    }

    // A normal top-level window: in the manager's client list (what a task bar shows), not
    // transient for another window, with caption, icon and minimise, framed with a title bar.
    void mainWindowIsANormalFramedWindow() {
        Program p;
        p.Start();
        QVERIFY(QTest::qWaitForWindowExposed(p.dialog));
        QVERIFY(WaitForFrame(p.dialog));
        const WId id = p.dialog->winId();

        QCOMPARE(Property(id, "_NET_WM_WINDOW_TYPE"),
                 QString("_NET_WM_WINDOW_TYPE = _NET_WM_WINDOW_TYPE_NORMAL"));
        QCOMPARE(Property(id, "WM_TRANSIENT_FOR"), QString());
        QVERIFY(!Property(id, "_NET_WM_STATE").contains("SKIP_TASKBAR"));
        QVERIFY(Property(0, "_NET_CLIENT_LIST").contains(QString("0x%1").arg(id, 0, 16)));
        QCOMPARE(Property(id, "_NET_WM_NAME"), QString("_NET_WM_NAME = \"NewPellox\""));
        const QString icon = Property(id, "_NET_WM_ICON");
        QVERIFY(icon.contains("Icon (16 x 16)"));
        QVERIFY(icon.contains("Icon (32 x 32)"));
        // Asked for in the Motif hints (function and decoration bits of minimise), granted
        // by the manager; maximise is neither asked for nor offered.
        const QStringList motif = Property(id, "_MOTIF_WM_HINTS").section('=', 1).split(',');
        QVERIFY(motif.size() >= 3);
        QVERIFY(motif[1].trimmed().toUInt(nullptr, 16) & 0x8);
        QVERIFY(motif[2].trimmed().toUInt(nullptr, 16) & 0x20);
        const QString actions = Property(id, "_NET_WM_ALLOWED_ACTIONS");
        QVERIFY(actions.contains("_NET_WM_ACTION_MINIMIZE"));
        QVERIFY(!actions.contains("_NET_WM_ACTION_MAXIMIZE"));
        // The title bar is part of the frame above the window.
        QVERIFY(p.dialog->geometry().top() - FrameOf(p.dialog).top() >= 10);

        // The manager minimises it and brings it back.
        QVERIFY(XDoTool({"windowminimize", QString::number(id)}));
        QTRY_VERIFY_WITH_TIMEOUT(p.dialog->windowState() & Qt::WindowMinimized, 5000);
        QVERIFY(Property(id, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"));
        p.dialog->showNormal();
        p.dialog->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!(p.dialog->windowState() & Qt::WindowMinimized), 5000);
    }

    // A right click of the real pointer on the window opens its menu; the about entry there
    // opens the about box over the window.
    void aboutEntryIsReachedByARightClick() {
        Program p;
        p.Start();
        QVERIFY(QTest::qWaitForWindowExposed(p.dialog));
        QVERIFY(WaitForFrame(p.dialog));
        const QPoint spot = p.dialog->mapToGlobal(QPoint(10, p.dialog->height() - 10));
        QVERIFY(XDoTool(
            {"mousemove", QString::number(spot.x()), QString::number(spot.y()), "click", "3"}));
        QMenu* menu = p.dialog->WindowMenu();
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        QAction* about = menu->findChild<QAction*>("about");
        QVERIFY(about);
        QVERIFY(menu->actionGeometry(about).isValid());

        QObject guard;
        Watchdog(&guard);
        bool opened = false;
        QRect aboutFrame;
        QTimer::singleShot(300, &guard, [&] {
            auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
            if (!box) return;
            opened = box->isVisible();
            aboutFrame = box->geometry();
            box->accept();
        });
        // Click the entry with the real pointer as well.
        const QPoint entry = menu->mapToGlobal(menu->actionGeometry(about).center());
        QVERIFY(XDoTool(
            {"mousemove", QString::number(entry.x()), QString::number(entry.y()), "click", "1"}));
        QTRY_VERIFY_WITH_TIMEOUT(opened, 5000);
        QVERIFY(p.dialog->geometry().contains(aboutFrame.center()));
    }

    // Message boxes are centred over the window: the discovery's, shown before the window
    // appears, and one shown over the window on the screen. Both frames count, title bars
    // included. A box with a short text is framed wide enough for its caption.
    void messageBoxesAreCentredOverTheWindow() {
        Program p;
        QObject guard;
        Watchdog(&guard);
        QRect discoveryBox;
        bool windowShown = true;
        QTimer::singleShot(300, &guard, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            WaitForFrame(box);
            discoveryBox = FrameOf(box);
            windowShown = p.dialog->isVisible();
            box->accept();
        });
        QCOMPARE(p.Discover(), DiscoveryOutcome::Ready);
        QVERIFY(!windowShown);
        p.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.dialog));
        QVERIFY(WaitForFrame(p.dialog));
        const QRect window = FrameOf(p.dialog);
        const QPoint screenCentre = p.dialog->screen()->availableGeometry().center();
        QVERIFY2(
            (window.center() - screenCentre).manhattanLength() <= 25,
            qPrintable(
                QString("window centre %1,%2").arg(window.center().x()).arg(window.center().y())));
        QVERIFY2((discoveryBox.center() - window.center()).manhattanLength() <= 4,
                 qPrintable(QString("box centre %1,%2, window centre %3,%4")
                                .arg(discoveryBox.center().x())
                                .arg(discoveryBox.center().y())
                                .arg(window.center().x())
                                .arg(window.center().y())));

        QRect laterBox;
        QTimer::singleShot(300, &guard, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            WaitForFrame(box);
            laterBox = FrameOf(box);
            box->accept();
        });
        p.Show(Error("Write error!", Icon::None));
        QVERIFY((laterBox.center() - window.center()).manhattanLength() <= 4);
        // The frame of a box with a short text leaves room for its caption.
        QVERIFY2(laterBox.width() >= CaptionRoom("ERROR"),
                 qPrintable(QString("frame %1 px wide, %2 wanted")
                                .arg(laterBox.width())
                                .arg(CaptionRoom("ERROR"))));
    }

    // Connect: once the wizard has closed, the blocking steps that follow let the window
    // repaint, so what the X server shows of the window during the supply's settling pause
    // is the window in its real state, not the wizard's picture.
    void closedWizardIsNotLeftOnTheScreen() {
        // At the end of the first long pause (the supply's settling), the window as the
        // screen shows it and the window as it draws itself now.
        Program p;
        QWidget* window = nullptr;
        QImage onScreen, drawn;
        p.pauser.after = [&](int milliseconds) {
            if (!window || milliseconds < 100 || !onScreen.isNull()) return;
            const QRect r = window->geometry();
            onScreen = window->screen()
                           ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
            drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        p.Start();
        QVERIFY(QTest::qWaitForWindowExposed(p.dialog));
        QVERIFY(WaitForFrame(p.dialog));
        p.dialog->activateWindow();
        window = p.dialog;

        // The wizard's default choices, clicked through as a user would.
        QObject guard;
        Watchdog(&guard);
        QTimer driver;
        connect(&driver, &QTimer::timeout, &guard, [] {
            auto* wizard = qobject_cast<TargetWizard*>(QApplication::activeModalWidget());
            if (!wizard || !wizard->isVisible()) return;
            const int id =
                wizard->Control(wizard_id::kOk)->isVisible() ? wizard_id::kOk : wizard_id::kNext;
            qobject_cast<QPushButton*>(wizard->Control(id))->click();
        });
        driver.start(150);
        qobject_cast<QPushButton*>(p.dialog->Control(main_id::kConnect))->click();
        driver.stop();
        QVERIFY(p.wiring->TheBox().settings.TargetConnected);

        QVERIFY(!onScreen.isNull());
        const double share = DifferingShare(onScreen, drawn);
        if (share >= 0.01) {
            onScreen.save(QDir::temp().filePath("newpellox-connect-on-screen.png"));
            drawn.save(QDir::temp().filePath("newpellox-connect-drawn.png"));
        }
        QVERIFY2(share < 0.01, qPrintable(QString("%1 % of the window differs from its state "
                                                  "(pictures in %2)")
                                              .arg(share * 100, 0, 'f', 1)
                                              .arg(QDir::tempPath())));
    }

private:
    testing::OwnSettings settings_;
};

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
