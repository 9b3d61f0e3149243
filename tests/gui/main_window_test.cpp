// The main window's wiring: discovery outcomes rendered from the core's window model,
// clicks and timer ticks handed to the actions, the layout and fonts, the window menu
// with the about box, the Qt message boxes, and whole clicks through the program's own
// wiring against a simulated box.
#include "ui/main_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <fstream>

#include "app/main_presenter.h"
#include "caption_room.h"
#include "core/main_window_actions.h"
#include "operations/tick_loop.h"
#include "operations/write.h"
#include "own_settings.h"
#include "sim/options.h"
#include "sim/pty_simulator.h"
#include "sim/target.h"
#include "support/elf_files.h"
#include "support/recording_messages.h"
#include "support/sim_pauser.h"
#include "support/srecord_text.h"
#include "support/test_dialogs.h"
#include "ui/about_box.h"
#include "ui/dialog_units.h"
#include "ui/fonts.h"
#include "ui/main_window_wiring.h"
#include "ui/qt_message_sink.h"
#include "ui/qt_ticker.h"
#include "ui/target_wizard.h"

using namespace pellox;

namespace {

class RecordingActions final : public MainWindowActions {
public:
    void Connect() override { calls << "Connect"; }
    void Erase() override { calls << "Erase"; }
    void Write() override { calls << "Write"; }
    void Load() override { calls << "Load"; }
    void Firmware() override { calls << "Firmware"; }
    void Stop() override { calls << "Stop"; }
    void Tick() override { ++ticks; }
    bool OperationRunning() const override { return running; }
    bool AnswerWaiting() const override { return answerWaiting; }
    intptr_t ArmAnswerWatch() override { return port ? port->ArmInputWatch() : 0; }
    bool CloseRequested() override {
        calls << "CloseRequested";
        return mayClose;
    }
    void DropFiles(const std::vector<std::string>& paths) override {
        for (const std::string& p : paths) dropped << QString::fromStdString(p);
    }
    // The presenter's reasons, which the window shows as tooltips.
    std::string WhyDisabled(WindowControl control) const override {
        return explainer ? explainer->WhyDisabled(control) : std::string();
    }
    const MainWindowActions* explainer = nullptr;
    QStringList dropped;
    QStringList calls;
    int ticks = 0;
    bool running = false;
    bool answerWaiting = false;
    bool mayClose = true;
    Port* port = nullptr;  // the box's port, watched for answers
};

// One window against a simulated box: the presenter's model and discovery, the window's
// clicks recorded instead of run.
struct Window {
    explicit Window(sim::BoxSettings settings = {})
        : simulator(settings),
          pauser(simulator),
          box(&pauser),
          presenter(box, {wizard, blocks, files, loading, messages}, loop),
          model(presenter.Window()) {
        simulator.Start();
        actions.port = &box.port;
        actions.explainer = &presenter;
        dialog = std::make_unique<MainWindow>(model, actions, ticker);
    }
    QWidget* Control(int id) { return dialog->Control(id); }
    QPushButton* Button(int id) { return qobject_cast<QPushButton*>(Control(id)); }
    // The window's last step of its initialisation.
    DiscoveryOutcome Discover(const std::optional<std::vector<std::string>>& ports) {
        const DiscoveryOutcome outcome = presenter.Discover(ports);
        dialog->WatchPort(box.port.ArmInputWatch());
        return outcome;
    }

    sim::PtySimulator simulator;
    testing::RecordingMessages messages;
    testing::SimPauser pauser;
    Box box;
    testing::ScriptedWizard wizard;
    testing::ScriptedBlocks blocks;
    testing::PathDialog files;
    testing::InstantLoading loading;
    TickLoop loop;
    MainPresenter presenter;
    WindowModel& model;
    RecordingActions actions;
    QtTicker ticker;
    std::unique_ptr<MainWindow> dialog;
};

// Pixels of a button's face (its frame included) left free of text on either side.
constexpr int kMinTextMargin = 5;

// The next widget that Tab moves to.
QWidget* NextTabStop(QWidget* w) {
    QWidget* next = w->nextInFocusChain();
    while (next != w && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
}

// Runs `check` on the modal widget that the next modal loop shows, as soon as it is shown
// (a window manager may take a while to map it). The last timer ends a modal loop that the
// check left open, so that no case can hang.
template <typename Check>
void OnNextModal(Check check) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, check] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        poll->stop();
        poll->deleteLater();
        check(modal);
    });
    poll->start(10);
    QTimer::singleShot(5000, [poll = QPointer<QTimer>(poll)] {
        if (poll) poll->deleteLater();
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
    });
}

// The window as the program wires it (its own wizard, file-open and loading dialogs), its
// messages recorded, after discovery of a simulated box with the default RL78 target.
struct WiredWindow {
    WiredWindow()
        : target(sim::ApplyOptions(sim::SimOptions{}, simulator)),
          started(simulator.Start()),
          pauser(simulator),
          wiring(Seams()) {
        ready = started && wiring.Discover(std::vector<std::string>{simulator.DevicePath()}) ==
                               DiscoveryOutcome::Ready;
        wiring.Window().show();
    }
    MainWindowWiring::Options Seams() {
        MainWindowWiring::Options seams;
        seams.messages = &messages;
        seams.pauser = &pauser;
        return seams;
    }
    QPushButton* Button(int id) { return qobject_cast<QPushButton*>(wiring.Window().Control(id)); }

    // Clicks Connect and answers every page of the wizard with its defaults; the count of
    // pages answered.
    int ConnectWithDefaults() {
        int pages = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* wizard = qobject_cast<TargetWizard*>(QApplication::activeModalWidget());
            if (!wizard) return;
            ++pages;
            const int id =
                wizard->Control(wizard_id::kOk)->isVisible() ? wizard_id::kOk : wizard_id::kNext;
            qobject_cast<QPushButton*>(wizard->Control(id))->click();
        });
        driver.start(10);
        QObject guard;  // ends a modal loop that is still open after 10 s
        QTimer::singleShot(10000, &guard, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
        });
        QTest::mouseClick(Button(main_id::kConnect), Qt::LeftButton);
        return pages;
    }

    sim::PtySimulator simulator;
    std::shared_ptr<sim::FlashTarget> target;
    bool started;
    testing::RecordingMessages messages;
    testing::SimPauser pauser;
    MainWindowWiring wiring;
    bool ready = false;
};

// The window as the program wires it, with a scripted wizard (an RL78 target at 115200
// bit/s, the supply off) and a scripted file dialog, against a simulated box with the
// default RL78 target; Connect clicked.
struct ScriptedWindow {
    explicit ScriptedWindow(sim::BoxSettings settings = {}, std::vector<sim::Fault> faults = {})
        : simulator(settings), pauser(simulator) {
        sim::ApplyOptions(sim::SimOptions{}, simulator);
        for (const sim::Fault& fault : faults) simulator.AddFault(fault);
        wizard.choices = testing::ScriptedWizard::Choices{};  // RL78, supply off, 115200 bps
        files.path = PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot";
        MainWindowWiring::Options seams;
        seams.messages = &messages;
        seams.pauser = &pauser;
        seams.wizard = &wizard;
        seams.files = &files;
        wiring = std::make_unique<MainWindowWiring>(seams);
        discovered = simulator.Start()
                         ? wiring->Discover(std::vector<std::string>{simulator.DevicePath()})
                         : DiscoveryOutcome::NoPortList;
        wiring->Window().show();
    }
    QPushButton* Button(int id) { return qobject_cast<QPushButton*>(wiring->Window().Control(id)); }
    bool Connect() {
        QTest::mouseClick(Button(main_id::kConnect), Qt::LeftButton);
        return wiring->TheBox().settings.TargetConnected;
    }

    sim::PtySimulator simulator;
    testing::RecordingMessages messages;
    testing::SimPauser pauser;
    testing::ScriptedWizard wizard;
    testing::PathDialog files;
    std::unique_ptr<MainWindowWiring> wiring;
    DiscoveryOutcome discovered;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(settings_.Valid());
        InstallFontSubstitutes();
    }

    void layoutFontsAndFirmwareButton() {
        Window w;
        MainWindow& d = *w.dialog;
        QCOMPARE(d.windowTitle(), QString("NewPellox"));
        QVERIFY(!d.windowIcon().isNull());
        const DialogUnits du(d.font());
        QCOMPARE(d.size(), du.Size(271, 218));
        QCOMPARE(d.minimumSize(), d.maximumSize());  // fixed size
        QCOMPARE(w.Control(main_id::kLoad)->geometry(), du.Rect(22, 155, 55, 21));
        QCOMPARE(w.Control(main_id::kConnect)->geometry(), du.Rect(21, 103, 53, 16));
        QCOMPARE(w.Control(main_id::kStatus)->geometry(), du.Rect(102, 103, 148, 43));
        QCOMPARE(w.Control(main_id::kFirmware)->geometry(), QRect(347, 180, 93, 30));
        QCOMPARE(w.Button(main_id::kFirmware)->text(), QString("Firmware"));
        auto* picture = d.findChild<QLabel*>("picture");
        QVERIFY(picture);
        QCOMPARE(picture->pixmap().size(), QSize(362, 105));
        QCOMPARE(picture->size(), QSize(362, 105));

        for (int id : {main_id::kLoad, main_id::kErase, main_id::kWrite}) {
            const QFont f = w.Control(id)->font();
            QVERIFY(f.italic());
            QCOMPARE(f.weight(), QFont::Bold);
            QCOMPARE(f.family(), QString("Arial Black"));
            QVERIFY(qAbs(QFontMetrics(f).ascent() + QFontMetrics(f).descent() - 25) <= 1);
        }
        // The Connect font: 20 pixels high where its texts fit the button, smaller where the
        // face at hand is too wide for them (see connectTextsKeepAMargin).
        const QFont connect = w.Control(main_id::kConnect)->font();
        QCOMPARE(connect.family(), QString("Arial"));
        QCOMPARE(connect.weight(), QFont::Medium);
        QVERIFY(!connect.italic());
        const int connectCell = QFontMetrics(connect).ascent() + QFontMetrics(connect).descent();
        QVERIFY2(connectCell <= 21 && connectCell >= 15, qPrintable(QString::number(connectCell)));

        // Tab order of the resource, the run-time Firmware button last.
        QCOMPARE(NextTabStop(w.Control(main_id::kLoad)), w.Control(main_id::kErase));
        QCOMPARE(NextTabStop(w.Control(main_id::kErase)), w.Control(main_id::kWrite));
        QCOMPARE(NextTabStop(w.Control(main_id::kWrite)), w.Control(main_id::kConnect));
        QCOMPARE(NextTabStop(w.Control(main_id::kConnect)), w.Control(main_id::kFirmware));
    }

    // Both texts of Connect, as drawn, keep some of the button's face between its frame and
    // the text on either side.
    void connectTextsKeepAMargin() {
        Window w;
        QPushButton* button = w.Button(main_id::kConnect);
        for (const char* text : {kConnectText, kDisconnectText}) {
            w.model.connectText = text;
            w.model.Changed();
            QCOMPARE(button->text(), QString(text));
            const QImage image = button->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            // The text is the dark ink; the frame and the face are lighter.
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qGray(image.pixel(x, y)) >= 96) continue;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            QVERIFY(right >= 0);
            const int margin = int(std::min(left, image.width() - 1 - right) / ratio);
            QVERIFY2(margin >= kMinTextMargin,
                     qPrintable(QString("%1: %2 px").arg(text).arg(margin)));
        }
    }

    // The picture is drawn at its own size. On a screen with a device pixel ratio (the
    // scale-2 run of this test) it is the bitmap scaled up and no blurrier than that.
    void pictureIsDrawnAtItsOwnSize() {
        Window w;
        w.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dialog.get()));
        auto* picture = w.dialog->findChild<QLabel*>("picture");
        const qreal ratio = w.dialog->devicePixelRatioF();
        const QImage drawn = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.size(), (QSizeF(362, 105) * ratio).toSize());
        const QImage scaled =
            QImage(":/newpellox/bitmap_131.png")
                .scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        qint64 difference = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = scaled.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
            }
        }
        const double mean = double(difference) / (3.0 * drawn.width() * drawn.height());
        QVERIFY2(mean < 2.0, qPrintable(QString("mean difference %1").arg(mean)));
    }

    void beforeDiscovery() {
        Window w;
        QVERIFY(!w.Control(main_id::kLoad)->isEnabled());
        QVERIFY(!w.Control(main_id::kErase)->isEnabled());
        QVERIFY(!w.Control(main_id::kWrite)->isEnabled());
        QVERIFY(w.Control(main_id::kConnect)->isEnabled());
        QVERIFY(w.Control(main_id::kFirmware)->isHidden());
        QVERIFY(w.Control(main_id::kProgress)->isHidden());
    }

    void discoveryOutcomesAreRendered_data() {
        QTest::addColumn<int>("kind");  // 0 no port list, 1 no ports, 2 simulated box
        QTest::addColumn<int>("firmwareReady");
        QTest::addColumn<bool>("wrongSignature");
        QTest::addColumn<bool>("load");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<bool>("firmware");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("loadTip");  // why Load is disabled; empty while enabled
        const QString noBox = "No Pellox found: plug it in, and the window finds it.";
        QTest::newRow("no port list")
            << 0 << 1 << false << false << false << false
            << "Can not find USB device!\nWaiting for the Pellox to be plugged in..."
            << "Can not find USB device!" << noBox;
        QTest::newRow("no box")
            << 1 << 1 << false << false << false << false
            << "Can not find Pellox!\nWaiting for the Pellox to be plugged in..."
            << "Can not find Pellox!" << noBox;
        QTest::newRow("wrong signature")
            << 2 << 1 << true << false << true << false << ""
            << "Pellox is unnormal!"
            << "The Pellox did not answer as it should: plug it in again.";
        QTest::newRow("firmware not ready")
            << 2 << 0 << false << false << true << true << ""
            << "Please upgrade the firmware!"
            << "The Pellox needs new firmware first. Click Firmware and choose the Pellox's "
               "firmware file (*.bin).";
        QTest::newRow("ready") << 2 << 1 << false << true << true << true << ""
                               << "Pellox is OK!"
                               << "";
    }

    void discoveryOutcomesAreRendered() {
        QFETCH(int, kind);
        QFETCH(int, firmwareReady);
        QFETCH(bool, wrongSignature);
        sim::BoxSettings box;
        box.firmwareReady = static_cast<uint8_t>(firmwareReady);
        box.wrongSignature = wrongSignature;
        Window w(box);
        std::optional<std::vector<std::string>> ports;
        if (kind >= 1) ports.emplace();
        if (kind == 2) ports->push_back(w.simulator.DevicePath());
        w.Discover(ports);

        QTEST(w.Control(main_id::kLoad)->isEnabled(), "load");
        QTEST(w.Control(main_id::kConnect)->isEnabled(), "connect");
        QTEST(!w.Control(main_id::kFirmware)->isHidden(), "firmware");
        QTEST(qobject_cast<QLabel*>(w.Control(main_id::kStatus))->text(), "status");
        QTEST(QString::fromStdString(w.messages.Last()), "message");
        QVERIFY(!w.Control(main_id::kErase)->isEnabled());
        QVERIFY(!w.Control(main_id::kWrite)->isEnabled());
        // A disabled button says why.
        QTEST(w.Control(main_id::kLoad)->toolTip(), "loadTip");
        QVERIFY(!w.Control(main_id::kErase)->toolTip().isEmpty());
        QVERIFY(w.Control(main_id::kProgress)->isHidden());
    }

    void modelChangesAreRendered() {
        Window w;
        WindowModel& model = w.model;
        model.connectText = kDisconnectText;
        model.erase = {true, true};
        model.progress = {true, true};
        model.statusText = "RL78\nCode Flash: 0x00000 - 0x3FFFF";
        model.SetProgress(150);  // past the end shows full
        QCOMPARE(w.Button(main_id::kConnect)->text(), QString("Disconnect"));
        QVERIFY(w.Control(main_id::kErase)->isEnabled());
        auto* bar = qobject_cast<QProgressBar*>(w.Control(main_id::kProgress));
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->value(), 100);
        QCOMPARE(qobject_cast<QLabel*>(w.Control(main_id::kStatus))->text(),
                 QString("RL78\nCode Flash: 0x00000 - 0x3FFFF"));
    }

    // Escape stops a running operation and never ends the program; the close box ends it
    // only when the actions agree (they ask first while an operation runs).
    void escapeStopsAndTheCloseBoxAsksTheActions() {
        Window w;
        w.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dialog.get()));
        w.actions.running = true;
        QTest::keyClick(w.dialog.get(), Qt::Key_Escape);
        QVERIFY(w.dialog->isVisible());
        QCOMPARE(w.actions.calls, QStringList{"Stop"});
        w.actions.mayClose = false;
        QVERIFY(!w.dialog->close());
        QVERIFY(w.dialog->isVisible());
        QCOMPARE(w.actions.calls, QStringList({"Stop", "CloseRequested"}));

        w.actions.running = false;
        w.actions.calls.clear();
        QTest::keyClick(w.dialog.get(), Qt::Key_Escape);
        QVERIFY(w.dialog->isVisible());
        QVERIFY(w.actions.calls.isEmpty());
        w.actions.mayClose = true;
        QVERIFY(w.dialog->close());
        QVERIFY(!w.dialog->isVisible());
        QCOMPARE(w.dialog->result(), int(QDialog::Rejected));
    }

    // Stop stands where Connect stood while an operation runs, and reaches the actions.
    void stopTakesConnectsPlaceDuringAnOperation() {
        Window w;
        w.dialog->show();
        QVERIFY(w.Button(main_id::kStop)->isHidden());
        ShowOperationLayout(w.model, true);
        QVERIFY(w.Button(main_id::kConnect)->isHidden());
        QVERIFY(!w.Button(main_id::kStop)->isHidden());
        QVERIFY(w.Button(main_id::kStop)->isEnabled());
        QCOMPARE(w.Button(main_id::kStop)->geometry(), w.Button(main_id::kConnect)->geometry());
        QCOMPARE(w.Button(main_id::kStop)->text(), QString("Stop"));
        QTest::mouseClick(w.Button(main_id::kStop), Qt::LeftButton);
        QCOMPARE(w.actions.calls, QStringList{"Stop"});
        ShowOperationCompleted(w.model, true);
        QVERIFY(w.Button(main_id::kStop)->isHidden());
        QVERIFY(!w.Button(main_id::kConnect)->isHidden());
    }

    // The keyboard focus starts on Connect, so Space connects; when Connect comes back
    // after an operation, the focus is on it again, not on a button that is disabled or
    // hidden, nor on another operation.
    void focusStartsAndComesBackOnConnect() {
        Window w;
        QCOMPARE(w.Discover(std::vector<std::string>{w.simulator.DevicePath()}),
                 DiscoveryOutcome::Ready);
        QVERIFY(w.Control(main_id::kLoad)->isEnabled());
        w.dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dialog.get()));
        QTest::keyClick(w.dialog->windowHandle(), Qt::Key_Space);
        QCOMPARE(w.actions.calls, QStringList{"Connect"});

        // Operations that completed without and with a target, and one that failed.
        for (int ending = 0; ending < 3; ++ending) {
            const bool connected = ending > 0;
            ShowOperationLayout(w.model, connected);
            if (ending < 2) {
                ShowOperationCompleted(w.model, connected);
            } else {
                ShowOperationFailed(w.model);
                ShowOperationEnded(w.model, connected);
            }
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus && focus->isVisible() && focus->isEnabled());
            QCOMPARE(focus, w.Control(main_id::kConnect));
            w.actions.calls.clear();
            QTest::keyClick(w.dialog->windowHandle(), Qt::Key_Space);
            QCOMPARE(w.actions.calls, QStringList{"Connect"});
        }
    }

    // Tab goes from button to button of the window, with no target and with one connected,
    // and each button is drawn otherwise while it has the keyboard focus than after the
    // focus has left it.
    void everyButtonShowsTheKeyboardFocus() {
        Window w;
        QCOMPARE(w.Discover(std::vector<std::string>{w.simulator.DevicePath()}),
                 DiscoveryOutcome::Ready);
        w.dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dialog.get()));
        const QList<QPair<const char*, QList<int>>> layouts{
            {"no target", {main_id::kConnect, main_id::kLoad, main_id::kFirmware}},
            {"a target connected",
             {main_id::kConnect, main_id::kLoad, main_id::kErase, main_id::kWrite}}};
        for (const auto& [layout, ids] : layouts) {
            if (ids.contains(main_id::kErase)) ShowConnected(w.model, "RL78");
            QSet<QWidget*> buttons;
            for (int id : ids) {
                QVERIFY2(w.Control(id)->isVisible() && w.Control(id)->isEnabled(), layout);
                buttons << w.Control(id);
            }
            QSet<QWidget*> visited;
            QMap<QWidget*, QImage> focused;
            QWidget* previous = nullptr;
            for (int step = 0; step <= ids.size(); ++step) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* focus = QApplication::focusWidget();
                QVERIFY2(buttons.contains(focus), layout);
                if (previous && focused.contains(previous)) {
                    QVERIFY2(previous->grab().toImage() != focused[previous],
                             qPrintable(QString("%1 (%2)")
                                            .arg(qobject_cast<QPushButton*>(previous)->text())
                                            .arg(layout)));
                }
                focused[focus] = focus->grab().toImage();
                visited << focus;
                previous = focus;
            }
            QCOMPARE(visited, buttons);
        }
    }

    void anAnswerArrivingBetweenTwoPeriodsIsTakenAtOnce() {
        Window w;
        QCOMPARE(w.Discover(std::vector<std::string>{w.simulator.DevicePath()}),
                 DiscoveryOutcome::Ready);
        w.actions.running = true;
        // One period of the ticker arms the watch on the port; then the ticker is stopped, so
        // every further tick comes from an answer arriving.
        w.ticker.Start(1);
        QTRY_VERIFY_WITH_TIMEOUT(w.actions.ticks > 0, 5000);
        w.ticker.Stop();
        w.actions.ticks = 0;

        w.actions.answerWaiting = true;
        const uint8_t probe[] = {0xAA, 0x00};  // the box answers with six bytes
        QCOMPARE(w.box.port.Write(probe, 2), 2);
        QTRY_VERIFY_WITH_TIMEOUT(w.actions.ticks > 0, 5000);

        // Bytes that are not yet a whole answer switch the watch off until the next period.
        w.actions.answerWaiting = false;
        QTest::qWait(50);
        const int seen = w.actions.ticks;
        QTest::qWait(100);
        QCOMPARE(w.actions.ticks, seen);
    }

    void clicksAndTicksReachTheActions() {
        Window w;
        w.dialog->show();
        WindowModel& model = w.model;
        for (ControlState* c : {&model.load, &model.erase, &model.write, &model.connect}) {
            *c = {true, true};
        }
        model.firmware = {true, true};
        model.Changed();
        for (int id : {main_id::kConnect, main_id::kLoad, main_id::kErase, main_id::kWrite,
                       main_id::kFirmware}) {
            QTest::mouseClick(w.Button(id), Qt::LeftButton);
        }
        QCOMPARE(w.actions.calls, QStringList({"Connect", "Load", "Erase", "Write", "Firmware"}));

        // A disabled button reaches nothing.
        model.erase.enabled = false;
        model.Changed();
        QTest::mouseClick(w.Button(main_id::kErase), Qt::LeftButton);
        QCOMPARE(w.actions.calls.size(), 5);

        w.ticker.Start(1);
        QTRY_VERIFY_WITH_TIMEOUT(w.actions.ticks >= 3, 5000);
        w.ticker.Stop();
        QVERIFY(!w.ticker.IsActive());
    }

    // The question before a Write with data outside the flash names a few ranges and keeps
    // the whole list behind its details, so that even hundreds of ranges leave a box that
    // fits the screen, its buttons on it; it and the question before closing during an
    // operation default to No.
    void questionsFitTheScreenAndDefaultToTheSafeAnswer() {
        std::vector<AddressRange> ranges;
        for (uint32_t i = 0; i < 200; ++i)
            ranges.push_back({0x100000 + i * 0x1000, 0x1000FF + i * 0x1000});
        auto box = MakeMessageBox(OutsideFlashQuestion(ranges), nullptr);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        const QRect screen = box->screen()->availableGeometry();
        QVERIFY2(box->frameGeometry().height() < screen.height(),
                 qPrintable(QString("%1 px high on a screen of %2")
                                .arg(box->frameGeometry().height())
                                .arg(screen.height())));
        QVERIFY(box->text().endsWith("and 192 more\nWrite it anyway?"));
        QCOMPARE(box->detailedText().count('\n'), 200);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        box->close();

        auto closing = MakeMessageBox(CarefulQuestion(kCloseWhileRunningText), nullptr);
        QCOMPARE(closing->defaultButton(), closing->button(QMessageBox::No));
    }

    void windowMenuOpensTheAboutBox() {
        Window w;
        w.dialog->show();
        QMenu* menu = w.dialog->WindowMenu();
        QAction* about = nullptr;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator()) about = a;
        }
        QVERIFY(about);
        QCOMPARE(about->text(), QString("&About NewPellox..."));

        // A right click on the window background opens the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                w.dialog->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w.dialog.get(), &event);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 2000);
        menu->hide();
        // So does Alt+Space, the key of the window menu.
        QApplication::setActiveWindow(w.dialog.get());
        QTest::keyClick(w.dialog.get(), Qt::Key_Space, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 2000);
        menu->hide();

        QString version, licence;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<AboutBox*>(modal);
            if (!box) return;
            version = box->findChild<QLabel*>("version")->text();
            licence = box->findChild<QLabel*>("licence")->text();
            QTest::mouseClick(box->findChild<QPushButton*>("ok"), Qt::LeftButton);
        });
        about->trigger();
        QVERIFY(version.startsWith("NewPellox"));
        QVERIFY(licence.contains("License"));
    }

    // Files dragged over the window and dropped reach the actions, local files by their
    // paths, anything else as an empty path.
    void droppedFilesReachTheActions() {
        Window w;
        w.dialog->show();
        QVERIFY(w.dialog->acceptDrops());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/tmp/app.mot"), QUrl("https://example.invalid/x")});
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.dialog.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.dialog.get(), &drop);
        QTRY_COMPARE_WITH_TIMEOUT(w.actions.dropped, QStringList({"/tmp/app.mot", ""}), 2000);
    }

    // Without a box at the start the window waits for one, and finds the simulated box whose
    // terminal appears after the start.
    void aBoxPluggedInAfterTheStartIsFound() {
        testing::RecordingMessages messages;
        MainWindowWiring::Options seams;
        seams.messages = &messages;
        MainWindowWiring wiring(seams);
        std::vector<std::string> ports;
        wiring.Presenter().SetPortLister([&ports] { return std::optional(ports); });
        QCOMPARE(wiring.Discover(ports), DiscoveryOutcome::NoBox);
        MainWindow& dialog = wiring.Window();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(qobject_cast<QLabel*>(dialog.Control(main_id::kStatus))
                    ->text()
                    .contains("Waiting for the Pellox to be plugged in"));
        QVERIFY(!dialog.Control(main_id::kConnect)->isEnabled());

        sim::PtySimulator simulator;  // plugged in now
        QVERIFY(simulator.Start());
        ports.push_back(simulator.DevicePath());
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(messages.Last()), QString("Pellox is OK!"),
                                  10000);
        QVERIFY(dialog.Control(main_id::kConnect)->isEnabled());
        QVERIFY(dialog.Control(main_id::kLoad)->isEnabled());
    }

    // Two boxes: the window's menu lists them before the about entry, the one in use checked
    // and named in the title; with a target connected the other entry is disabled and says
    // why; triggering it takes that box through the presenter. One box: only the about entry.
    void boxMenuListsTheBoxesFound() {
        sim::PtySimulator first, second;
        sim::ApplyOptions(sim::SimOptions{}, first);  // the default RL78 target
        QVERIFY(first.Start() && second.Start());
        testing::RecordingMessages messages;
        testing::SimPauser pauser;
        pauser.Watch(first);
        pauser.Watch(second);
        testing::ScriptedWizard wizard;
        wizard.choices = testing::ScriptedWizard::Choices{};  // RL78, supply off, 115200 bps
        MainWindowWiring::Options seams;
        seams.messages = &messages;
        seams.pauser = &pauser;
        seams.wizard = &wizard;
        MainWindowWiring wiring(seams);
        MainPresenter& presenter = wiring.Presenter();
        std::vector<std::string> ports{first.DevicePath()};
        presenter.SetPortLister([&ports] { return std::optional(ports); });
        presenter.SetSerialNumbers([&first](const std::string& device) {
            return device == first.DevicePath() ? std::string("5A3F01") : std::string();
        });
        QCOMPARE(wiring.Discover(ports), DiscoveryOutcome::Ready);
        MainWindow& dialog = wiring.Window();
        dialog.show();
        QMenu* menu = dialog.WindowMenu();
        auto entries = [menu] {
            QStringList texts;
            for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
            return texts;
        };
        QCOMPARE(entries(), QStringList({"-", "&About NewPellox..."}));
        QCOMPARE(dialog.windowTitle(), QString("NewPellox"));

        ports.push_back(second.DevicePath());
        presenter.WatchPorts();  // what the window's watch does every second
        const QString one = QString::fromStdString(first.DevicePath()) + " (serial 5A3F01)";
        const QString two = QString::fromStdString(second.DevicePath());
        QCOMPARE(entries(), QStringList({one, two, "-", "&About NewPellox..."}));
        QList<QAction*> actions = menu->actions();
        QVERIFY(actions[0]->isCheckable() && actions[0]->isChecked());
        QVERIFY(!actions[1]->isChecked() && actions[1]->isEnabled());
        QCOMPARE(dialog.windowTitle(), "NewPellox - " + one);
        QCOMPARE(qobject_cast<QLabel*>(dialog.Control(main_id::kStatus))->text(),
                 "Pellox in use: " + one);

        QPushButton* connect = qobject_cast<QPushButton*>(dialog.Control(main_id::kConnect));
        QTest::mouseClick(connect, Qt::LeftButton);
        QVERIFY(wiring.TheBox().settings.TargetConnected);
        QVERIFY(actions[0]->isEnabled());
        QVERIFY(!actions[1]->isEnabled());
        QCOMPARE(actions[1]->toolTip(), QString("Disconnect the target first."));
        QTest::mouseClick(connect, Qt::LeftButton);  // Disconnect
        QVERIFY(actions[1]->isEnabled());

        messages.shown.clear();
        actions[1]->trigger();
        QCOMPARE(wiring.TheBox().port.Device(), second.DevicePath());
        QCOMPARE(QString::fromStdString(messages.Last()), QString("Pellox is OK!"));
        QCOMPARE(dialog.windowTitle(), "NewPellox - " + two);
        actions = menu->actions();
        QVERIFY(!actions[0]->isChecked());
        QVERIFY(actions[1]->isChecked());
        QCOMPARE(actions.last()->objectName(), QString("about"));
    }

    // Escape during a Write in the real window: the page in flight ends, the target is
    // disconnected and the window says how far the Write got; the window stays.
    void escapeStopsAWriteInTheWindow() {
        sim::BoxSettings paced;
        paced.pacedBitRate = 1000000;
        ScriptedWindow w(paced);
        QCOMPARE(w.discovered, DiscoveryOutcome::Ready);
        MainWindow& dialog = w.wiring->Window();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(w.Connect());
        QTest::mouseClick(w.Button(main_id::kWrite), Qt::LeftButton);
        MainPresenter& presenter = w.wiring->Presenter();
        QVERIFY(presenter.OperationRunning());
        QVERIFY(!dialog.Control(main_id::kStop)->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const Job* job = presenter.Monitor().Current();
                return job && job->Progress().done >= 3;
            }(),
            10000);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!presenter.OperationRunning(), 10000);
        QVERIFY(dialog.isVisible());
        QVERIFY(QString::fromStdString(w.messages.Last()).startsWith("Write stopped after "));
        QVERIFY(!w.wiring->TheBox().settings.TargetConnected);
        QCOMPARE(w.Button(main_id::kConnect)->text(), QString("Connect"));
        QVERIFY(!dialog.Control(main_id::kConnect)->isHidden());
        QVERIFY(dialog.Control(main_id::kStop)->isHidden());
    }

    // After a failed Write the window gives back the connected state's buttons (the message
    // stays shown); a file with data outside the flash is asked about first, No by default,
    // and No sends nothing.
    void aFailedWriteGivesTheButtonsBackAndOutsideDataIsAskedAbout() {
        sim::Fault refused;
        refused.kind = sim::Fault::Kind::WrongStatus;
        refused.code = 0x62;  // the reply to the first page
        refused.times = 1;
        ScriptedWindow w({}, {refused});
        QCOMPARE(w.discovered, DiscoveryOutcome::Ready);
        auto connectedButtons = [&] {
            QVERIFY(!w.Button(main_id::kConnect)->isHidden());
            QCOMPARE(w.Button(main_id::kConnect)->text(), QString("Disconnect"));
            QVERIFY(w.Button(main_id::kConnect)->isEnabled());
            for (int id : {main_id::kErase, main_id::kWrite, main_id::kLoad}) {
                QVERIFY(w.Button(id)->isEnabled());
            }
            QVERIFY(w.Button(main_id::kStop)->isHidden());
        };
        QVERIFY(w.Connect());
        QTest::mouseClick(w.Button(main_id::kWrite), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.wiring->Presenter().OperationRunning(), 10000);
        QCOMPARE(QString::fromStdString(w.messages.Last()), QString("Write error!"));
        connectedButtons();

        // 16 bytes at 0x50000: between the code flash (up to 0x3FFFF) and the data flash.
        QTemporaryDir dir;
        const QString outside = dir.filePath("outside.mot");
        {
            std::ofstream out(outside.toStdString(), std::ios::binary);
            out << testing::SRecords(0x50000, testing::Pattern(16, 3));
        }
        w.files.path = outside.toStdString();
        w.messages.answers = {Answer::No};
        const std::size_t framesBefore = w.simulator.FramesReceived().size();
        QTest::mouseClick(w.Button(main_id::kWrite), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.wiring->Presenter().OperationRunning(), 10000);
        const Message& question = w.messages.shown.back();
        QVERIFY(question.yesNo);
        QVERIFY(question.defaultNo);
        QVERIFY(QString::fromStdString(question.text).startsWith(kOutsideFlashText));
        QVERIFY(QString::fromStdString(question.text).contains("0x00050000"));
        QCOMPARE(w.simulator.FramesReceived().size(), framesBefore);
        connectedButtons();
    }

    // The box's firmware is replaced only after a question that names the file, No by
    // default; No sends nothing and leaves the Firmware button where it was.
    void theFirmwareIsReplacedOnlyAfterAQuestion() {
        sim::BoxSettings old;
        old.firmwareReady = 0;
        ScriptedWindow w(old);
        w.files.path = PELLOX_TEST_DATA_DIR "/image/sample.bin";
        QPushButton* firmware = w.Button(main_id::kFirmware);
        QVERIFY(!firmware->isHidden());
        const std::size_t framesBefore = w.simulator.FramesReceived().size();
        w.messages.answers = {Answer::No};
        QTest::mouseClick(firmware, Qt::LeftButton);
        const Message& question = w.messages.shown.back();
        QVERIFY(question.yesNo);
        QVERIFY(question.defaultNo);
        QVERIFY(QString::fromStdString(question.text).contains("sample.bin"));
        QCOMPARE(w.simulator.FramesReceived().size(), framesBefore);
        QVERIFY(!firmware->isHidden());
        QVERIFY(firmware->isEnabled());
    }

    // The whole path of a click: Connect runs the wizard dialog, then the core's connect
    // against the simulated RL78 target, and the window shows the connected target.
    void connectAndDisconnectThroughThePresenter() {
        WiredWindow w;
        QVERIFY(w.ready);
        MainWindow& dialog = w.wiring.Window();
        const SessionSettings& settings = w.wiring.TheBox().settings;
        QCOMPARE(w.ConnectWithDefaults(), 5);
        QVERIFY(settings.TargetConnected);
        QCOMPARE(w.Button(main_id::kConnect)->text(), QString("Disconnect"));
        QVERIFY(dialog.Control(main_id::kErase)->isEnabled());
        QVERIFY(dialog.Control(main_id::kWrite)->isEnabled());
        QVERIFY(dialog.Control(main_id::kFirmware)->isHidden());
        QVERIFY(dialog.Control(main_id::kProgress)->isHidden());
        QVERIFY(!qobject_cast<QLabel*>(dialog.Control(main_id::kStatus))->text().isEmpty());

        QTest::mouseClick(w.Button(main_id::kConnect), Qt::LeftButton);
        QVERIFY(!settings.TargetConnected);
        QCOMPARE(w.Button(main_id::kConnect)->text(), QString("Connect"));
        QVERIFY(!dialog.Control(main_id::kErase)->isEnabled());
    }

    // Write with an ELF file, as a user picks it in the file-open dialog under its own
    // choice: the segments' bytes reach the simulated target's flash at their load
    // addresses, the zero-filled memory after them stays erased.
    void writeAnElfFileChosenInTheFileDialog() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const testing::ElfLayout layout{"elf32-big",
                                        {{0x00000100, testing::KnownBytes(0x280, 11), 0x100},
                                         {0x000F1000, testing::KnownBytes(0x20, 12), 0, 0xFE900}}};
        std::string error;
        const std::string elf = testing::MakeElf(QFile::encodeName(dir.path()).toStdString(),
                                                 "blink.abs", layout, &error);
        QVERIFY2(!elf.empty(), error.c_str());

        WiredWindow w;
        QVERIFY(w.ready);
        QCOMPARE(w.ConnectWithDefaults(), 5);
        QString choice;
        QTimer answer;  // the file-open dialog: the ELF choice, then the file
        connect(&answer, &QTimer::timeout, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files) return;
            answer.stop();
            choice = files->nameFilters().value(3);
            files->selectNameFilter(choice);
            // The path typed as the file's name, as a user may. (selectFile would leave the
            // name empty once the name field has the focus, which it gets when the dialog is
            // activated: on a fast machine that is before this timer.)
            auto* name = files->findChild<QLineEdit*>("fileNameEdit");
            if (!name) return;
            name->setText(QFile::decodeName(elf.c_str()));
            static_cast<QDialog*>(files)->accept();  // QFileDialog::accept, with its checks
        });
        answer.start(10);
        QObject guard;  // ends a modal loop that is still open after 20 s
        QTimer::singleShot(20000, &guard, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
        });
        const std::size_t shown = w.messages.shown.size();
        QTest::mouseClick(w.Button(main_id::kWrite), Qt::LeftButton);
        QCOMPARE(choice, QString("ELF (*.elf *.abs *.axf)"));
        QCOMPARE(QString::fromStdString(w.wiring.TheBox().image.FileTitle), QString("blink"));
        QTRY_VERIFY_WITH_TIMEOUT(w.messages.shown.size() > shown, 20000);
        QCOMPARE(QString::fromStdString(w.messages.Last()),
                 QString("Write successfully completed."));
        for (const testing::ElfSegmentLayout& s : layout.segments) {
            QCOMPARE(w.target->ReadFlash(s.address, s.bytes.size()), s.bytes);
        }
        QCOMPARE(w.target->ReadFlash(0x380, 0x100), std::vector<uint8_t>(0x100, 0xFF));
    }

    void messageBoxesShowCaptionIconAndAnswer() {
        QtMessageSink sink;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::No)->click();
        });
        const Answer answer =
            sink.Show(Question("Input ID < 16 bytes.\nUse OxFF to fill higher bytes?"));
        QCOMPARE(answer, Answer::No);
        QCOMPARE(title, QString("WARNING"));
        QCOMPARE(text, QString("Input ID < 16 bytes.\nUse OxFF to fill higher bytes?"));
        QCOMPARE(icon, QMessageBox::Warning);

        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            title = box->windowTitle();
            icon = box->icon();
            QVERIFY(box->button(QMessageBox::Yes) == nullptr);
            box->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(sink.Show(Error("Write error!", Icon::None)), Answer::Ok);
        QCOMPARE(title, QString("ERROR"));
        QCOMPARE(icon, QMessageBox::NoIcon);
    }

    // A box with a short text is still wide enough for the window manager to show its
    // caption.
    void messageBoxesAreWideEnoughForTheirCaption() {
        QtMessageSink sink;
        int width = 0;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            width = box->width();
            box->accept();
        });
        sink.Show(Error("Write error!", Icon::None));
        QVERIFY2(width >= CaptionRoom("ERROR"),
                 qPrintable(QString("%1 px wide, %2 wanted").arg(width).arg(CaptionRoom("ERROR"))));
    }

private:
    testing::OwnSettings settings_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
